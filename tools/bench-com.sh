#!/usr/bin/env bash
# Benchmark of COM registration in a silent install: the same small package (20 files) with
# 0, 1 and 10 self-registering servers (copies of the test build's kv_openserver.dll, each
# under its own name), timed round by round, median taken. Prints the build timed and one
# table: each package's time and what the servers add, against the targets.
#   tools/bench-com.sh [rounds] [build]
# build: the release build to time (default: this tree's, built first), e.g. another
# checkout's build/release for a before/after comparison.
set -u
source "$(dirname "$0")/common.sh"

rounds=${1:-5}
build=${2:-}
kv_bootstrap || exit 1
if [ -z "$build" ]; then
  kv_build_run || { echo "cross build failed"; exit 1; }
  build=$run_build
fi
# The server: a test fixture of the cross test build.
kv_build_win >/dev/null || { echo "test build failed"; exit 1; }
server="$win_build/bin/kv_openserver.dll"
[ -f "$server" ] || { echo "missing $server"; exit 1; }
kv_bench_start "$build" || exit 1

bench="$build/bench-com"
drive_c="$build/wineprefix/drive_c"
rm -rf "$bench" "$drive_c/KvComBench"
mkdir -p "$bench"
echo "timed: $(kv_describe "$build" Setup.exe UnInstall.exe)"
for n in 0 1 10; do
  p="$bench/s$n"
  mkdir -p "$p"
  list=""
  for i in $(seq 1 20); do echo "file $i" >"$p/f$i.txt"; list="$list|f$i.txt"; done
  for i in $(seq 1 "$n"); do cp "$server" "$p/srv$i.dll"; list="$list|2*srv$i.dll"; done
  printf '%s\r\n' "SET_PROG_NAME(Kelvane Com Bench $n);" "SET_PROG_VERSION(1.0);" \
    "SET_TARGET_DIR(C:\\KvComBench\\s$n);" "SET_CREATE_UNINSTALL;" "SET_CREATE_SETUP_LOG;" "SET_SILENT_SETUP;" \
    "SET_DIALOGS(CopyFilesDlg);" "SET_GROUP_DATA(|Main|x|1|1||||1|);" "SET_SUB_DIR(<InstallDir>);" \
    "SET_COPY_FILES(${list#|});" >"$p/Setup.txt"
  cp "$build/bin/Setup.exe" "$build/bin/UnInstall.exe" "$p/"
done

now() { date +%s.%N; }
results="$bench/results.txt"
: >"$results"
for round in $(seq 1 "$rounds"); do
  for n in 0 1 10; do
    rm -rf "$drive_c/KvComBench/s$n" "$bench/run-s$n"
    "$build/wine-run.sh" reg delete 'HKCR\CLSID\{7A2D3B5F-6C8E-4D4F-8B32-1E5F9C8A4D62}' /f >/dev/null 2>&1
    cp -r "$bench/s$n" "$bench/run-s$n"
    sync
    t0=$(now)
    (cd "$bench/run-s$n" && "$build/wine-run.sh" "$bench/run-s$n/Setup.exe" </dev/null >/dev/null 2>&1)
    t1=$(now)
    registered=$(grep -c UN_REG_OCX_FILE "$drive_c/KvComBench/s$n/UnInstall.txt" 2>/dev/null)
    echo "s$n $(python3 -c "print($t1 - $t0)") ${registered:-0}" >>"$results"
  done
done
"$build/wine-run.sh" reg delete 'HKCR\CLSID\{7A2D3B5F-6C8E-4D4F-8B32-1E5F9C8A4D62}' /f >/dev/null 2>&1
rm -rf "$drive_c/KvComBench" "$bench"/run-*
python3 - "$results" <<'EOF'
import statistics, sys
times, reg = {}, {}
for line in open(sys.argv[1]):
    name, t, r = line.split()
    times.setdefault(name, []).append(float(t))
    reg[name] = int(r)
med = {k: statistics.median(v) for k, v in times.items()}
print("rounds: %s" % ", ".join("%s %s" % (k, " ".join("%.2f" % t for t in v)) for k, v in sorted(times.items())))
print("%-12s %8s %10s %12s %8s" % ("servers", "median s", "added s", "target", "in uninstall script"))
for n, target in ((0, None), (1, 0.5), (10, 3.0)):
    k = "s%d" % n
    added = med[k] - med["s0"]
    print("%-12d %8.2f %10.2f %12s %8d" % (n, med[k], added, ("<= %.1f s" % target) if target else "-", reg.get(k, 0)))
EOF
