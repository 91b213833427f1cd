// Writes the fuzz targets' starting inputs with the project's own writers:
//   FuzzSeeds <corpus folder> <setup script> [more scripts...]
// Each target's inputs go into a sub folder named after it.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "AppSettings.h"
#include "ByteBuffer.h"
#include "GameOptions.h"
#include "HallOfFame.h"
#include "RecordLines.h"
#include "SRecord.h"
#include "UtilPlus.h"
#include "Utils.h"

namespace {

// Reads the file in binary mode, so CR LF pairs stay as they are; the commented seed below depends
// on that. A file that cannot be opened yields an empty string rather than an error, and that
// empty script is still seeded.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mkdir result is ignored, so a folder that already exists is fine. It creates only the last
// level, so the corpus folder must already exist; main makes it before any sub folder is written.
void Write(const std::string& folder, const std::string& name, const std::string& bytes) {
  mkdir(folder.c_str(), 0755);
  std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// A packed file as the package builder writes it: one zlib stream.
std::string Packed(const std::string& text, int level) {
  // compressBound gives the worst-case output size for this input. compress2 then lowers size to
  // the bytes it actually produced, and the resize cuts the string down to that stream.
  uLongf size = compressBound(uLong(text.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()),
            level);
  out.resize(size);
  return out;
}

// Copies the writers' byte vectors into a string so Write can store them.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  // At least the corpus folder and one script are needed; otherwise the usage text is printed and
  // the exit code is 2.
  if (argc < 3) {
    std::cerr << "usage: FuzzSeeds <corpus folder> <setup script>...\n";
    return 2;
  }
  const std::string out = argv[1];
  // Made first because every Write below creates only its own sub folder under this one.
  mkdir(out.c_str(), 0755);

  // Scripts: as written, scrambled, and with their lines wrapped in block comments.
  std::vector<std::string> lines;
  // Script tags count from 1, so argv[2] gets tag "1" and the scrambling key 35, argv[3] gets tag
  // "2" and key 36, and so on.
  for (int i = 2; i < argc; ++i) {
    const std::string script = ReadAll(argv[i]);
    const std::string tag = std::to_string(i - 1);
    Write(out + "/script", "plain" + tag, script);
    Write(out + "/script", "scrambled" + tag, ScrambleTextWithKey(script, 1, uint8_t(33 + i)));
    Write(out + "/inflate", "fast" + tag, Packed(script, 1));
    Write(out + "/inflate", "best" + tag, Packed(script, 9));
    // Only CR LF endings gain the trailing comment, so a script with bare LF endings gets just the
    // head comment.
    Write(out + "/script", "commented" + tag, "/* head */\r\n" + ReplaceAll(script, "\r\n", " /* x */\r\n"));
    // Splits on '\n' and keeps each trimmed line, across all scripts in order. For "a\nb", "a" is
    // cut at 0..1, then at=2 finds no '\n' and takes "b". A final newline adds no empty line
    // because the loop stops once at reaches the size.
    for (size_t at = 0; at < script.size();) {
      size_t end = script.find('\n', at);
      if (end == std::string::npos) end = script.size();
      lines.push_back(Trim(script.substr(at, end - at)));
      at = end + 1;
    }
  }

  // An empty input at zlib's default level 6 gives the inflate target a stream with no payload.
  Write(out + "/inflate", "empty", Packed(std::string(), 6));

  // Uninstall scripts as the install engine's writer leaves them, plain and scrambled.
  mkdir((out + "/uninstall-script").c_str(), 0755);
  // The record deliberately includes an empty line among the settings and commands, so the
  // writer's output has one too.
  const std::vector<std::string> record = {
      "SetupType=Typical", "GroupNames=|Program files|", "UserData=|A User|A Company|", "PROG_NAME=Fuzz Notes",
      "BTN_TEXT=|OK|Cancel|Yes|No|Abort|Retry|Ignore|", "", "SET_EXECUTION_DLL_NAME(C:\\App\\Plug.dll)",
      "UN_REG_OCX_FILE(C:\\App\\Grid.ocx)", "UN_REG_FONT_FILE(C:\\Windows\\Fonts\\App.ttf)",
      "REMOVE_SHARED_FILE(C:\\Common\\Shared.dll)", "REMOVE_READONLY_FILE(C:\\App\\Notes.txt)",
      "REMOVE_FILE(C:\\App\\App.exe)", "REMOVE_SERVICE_FILE(C:\\App\\Svc.exe)", "REMOVE_DIR(C:\\App\\Data)",
      "FORCE_REMOVE_DIR(C:\\App\\Cache)", "DONT_REMOVE_DIR(C:\\App\\Keep)", "DONT_REMOVE_JUST_DIR(C:\\App)",
      "AVOID_ERR_REMOVE_DIR(C:\\App\\Logs)", "REMOVE_FOLDER(Fuzz Notes)", "FORCE_REMOVE_FOLDER(Fuzz Tools)",
      "REMOVE_REG_KEY(HKEY_CURRENT_USER\\Software\\Fuzz\\Notes)",
      "SET_PERFORM_REGISTRY_OP(|HKEY_CURRENT_USER\\Software\\Fuzz|Value|1|)",
      "SET_PERFORM_INIFILE_OP(|C:\\App\\App.ini|Main|Key|1|)", "SET_PERFORM_ENVIRONMENT_OP(|PATH|C:\\App|)",
      "SET_ADD_ASSOCIATION_ITEM(|.fzn|FuzzNotes.Document|)", "SET_ADD_OPEN_WITH_ITEM(|.txt|App.exe|)",
      "SET_PERFORM_EXECUTE_OP(|1|C:\\App\\Clean.exe|)", "TargetDir=C:\\App"};
  // Two writers: the first plain, the second scrambled with key 41. Each goes to its own file,
  // writer0 or writer1.
  for (int scrambled = 0; scrambled < 2; ++scrambled) {
    const std::string path = out + "/uninstall-script/writer" + std::to_string(scrambled);
    TUninstallScript script(path, true, scrambled != 0, uint8_t(40 + scrambled));
    for (const std::string& line : record) script.AddUninstallLine(line, false);
  }

  // Lists and texts: a list built with the list writer, then script lines as texts.
  std::string list = "|";
  // Starting from "|", items 1 to 4 are set by index, so the list seed holds four items made by
  // the list writer itself.
  for (int i = 1; i <= 4; ++i) SetListItem(list, i, "item" + std::to_string(i));
  // A utils seed is one leading byte followed by three NUL-separated fields: here the list, an
  // item name and a replacement.
  Write(out + "/utils", "list", std::string(1, char(2)) + list + '\0' + "item3" + '\0' + "new");
  // At most the first 40 collected lines are used and empty ones are skipped. The leading byte is
  // the line's index, so it varies from 0 to 39, and the file names keep that index even where it
  // skips numbers.
  for (size_t i = 0; i < lines.size() && i < 40; ++i) {
    if (lines[i].empty()) continue;
    Write(out + "/utils", "line" + std::to_string(i), std::string(1, char(i)) + lines[i] + '\0' + "," + '\0' + "\\\\");
  }

  // Data files, written by the program's own writers, each as the file saved (form 0) and
  // as its plain payload (form 1).
  const auto dataSeeds = [&](const std::string& name, uint8_t kind, const std::string& head, ByteBufferPtr& payload,
                             uint32_t typeWord, const uint8_t* key) {
    // Form 0 is the kind byte, a 0, the head, then the payload composed into a saved file with its
    // type word. The composed file is written before any deciphering, because Decipher below
    // changes the payload in place.
    Write(out + "/datafile", name, std::string{char(kind), 0} + head + Bytes(CheckedFile::Compose(payload->data, typeWord)));
    // Only files with a key are deciphered. The options file passes nullptr, so its plain form is
    // the payload exactly as written.
    if (key) payload.Decipher(key, 16);
    Write(out + "/datafile", name + "-plain", std::string{char(kind), 1} + head + Bytes(payload->data));
  };
  HighScoreList fame;
  // Two entries with scores 100 and 99.
  for (int i = 0; i < 2; ++i) fame.push_back({"Player " + std::to_string(i), "12/09/2026", 100 - i});
  ByteBufferPtr fameFile;
  WriteHallOfFame(fameFile, fame);
  dataSeeds("halloffame", 0, "", fameFile, kHallOfFameFileType, kHallOfFameKey);
  AppSettings settings;
  settings.playerName = "Card Shark";
  settings.lastGame = 7;
  ByteBufferPtr settingsFile;
  WriteAppSettings(settingsFile, settings);
  dataSeeds("settings", 1, "", settingsFile, kSettingsFileType, kSettingsKey);
  // An options file of two flags, a byte and a number (kinds 0, 0, 1, 2).
  bool first = true, second = false;
  int count = 3, target = -250;
  // The number given here, 1234, is also passed below as the options file's type word.
  GameOptionsFile options(std::string("options.cfg"), 1234);
  options.Bool(first).Bool(second).Byte(count).Int16(target);
  ByteBufferPtr optionsFile;
  options.Write(optionsFile);
  // The head starts with 4, matching the four fields written above, followed by their kinds in the
  // order they were written.
  dataSeeds("options", 2, std::string{4, 0, 0, 1, 2}, optionsFile, 1234, nullptr);

  // A journal with an entry of every kind and every line that is no entry, and a COM
  // helper's results with a change of every kind.
  std::string journal = JournalHeader(1);
  const auto entry = [&](TRunStep kind, const std::string& path, const std::string& other) {
    TRunEntry e;
    e.kind = kind;
    e.path = path;
    e.other = other;
    return e;
  };
  // For each string, its first character is cast to the step kind and the rest is the path. Only
  // the 'P' step gets a second path, and "Z" has an empty path.
  for (const char* step : {"DC:\\App", "EC:\\", "UD:\\Pack\\a._z", "PC:\\App\\x.dll", "FC:\\App\\~kv1_1.tmp", "Z"})
    journal += JournalLine(entry(TRunStep(step[0]), step + 1, step[0] == 'P' ? "C:\\App\\y.dll" : ""));
  TRunEntry made = entry(TRunStep::NewFile, "C:\\App\\a%b.txt", "");
  made.fileAfter = true;
  made.fileSize = 12;
  // A fixed 64-bit value, so every run produces the same seed bytes.
  made.fileWritten = 0x01D9000012345678ull;
  journal += JournalLine(made) + JournalAfterLine(6, made) + JournalFailuresLine(6, 2);
  TRunEntry aside = entry(TRunStep::Aside, "C:\\App\\b.exe", "C:\\App\\~kv1_2.tmp");
  aside.fileAfter = true;
  journal += JournalLine(aside) + JournalAfterLine(7, aside);
  TRunEntry key = entry(TRunStep::RegKey, "HKEY_CURRENT_USER\\Software\\Fuzz", "");
  // ReadKeySnapshot accepts bytes that start with "RK1" and are at least 8 long. "RK1 before" (10
  // bytes) and "RK1 after" (9 bytes) both pass, so the snapshots are non-null.
  key.key = ReadKeySnapshot("RK1 before");
  key.keyAfter = ReadKeySnapshot("RK1 after");
  journal += JournalLine(key) + JournalAfterLine(9, key);
  TRunEntry value = entry(TRunStep::RegValue, "HKEY_CURRENT_USER\\Software\\Fuzz", "");
  // The same rule applies with the "RV1" tag for value snapshots.
  value.value = ReadValueSnapshot("RV1 before");
  value.valueAfter = ReadValueSnapshot("RV1 after");
  journal += JournalLine(value) + JournalAfterLine(10, value);
  TRunEntry ini = entry(TRunStep::IniValue, "C:\\App\\App.ini", "");
  ini.section = "Main";
  ini.name = "Key";
  ini.before = "1";
  ini.set = "2";
  ini.had = ini.setHas = true;
  journal += JournalLine(ini) + JournalLine(entry(TRunStep::ComServer, "C:\\App\\Grid.ocx", ""));
  journal += JournalLine(entry(TRunStep::NewFile, "C:\\App\\c.txt", "")) + JournalDroppedLine(13);
  journal += JournalFilesVoidLine();
  TRunEntry ahead = entry(TRunStep::NewFile, "C:\\App\\d.txt", "");
  ahead.ahead = ahead.willKnown = true;
  ahead.willSize = 5;
  ahead.willWritten = 0x01D9000012345678ull;
  journal += JournalLine(ahead) + JournalMakingLine(14);
  journal += JournalLine(entry(TRunStep::ComAgain, "C:\\Common\\Grid.ocx", "C:\\App\\Grid.ocx"));
  Write(out + "/journal", "whole", journal);
  // The same journal with its last 5 bytes cut off, so the final line is incomplete.
  Write(out + "/journal", "cut", journal.substr(0, journal.size() - 5));

  TComResult result;
  result.called = result.captured = true;
  result.result = 0;
  // One change per kind. Only 'V' and 'X' carry a value name, and only 'V' has type 1 and data.
  for (char kind : {'K', 'R', 'V', 'X'}) {
    TComChange c;
    c.kind = TComChange::TKind(kind);
    c.key = L"HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{1}";
    c.name = kind == 'V' || kind == 'X' ? L"ThreadingModel" : L"";
    c.type = kind == 'V' ? 1 : 0;
    // The length argument keeps the terminating NUL, so the data is 5 bytes.
    c.data = kind == 'V' ? std::string("Both\0", 5) : std::string();
    result.changes.push_back(c);
  }
  TComResult failed;
  failed.failure = "the server ended with exception C0000005";
  // After the header come the lines for call 0 (succeeded, four changes) and call 1 (failed with a
  // message).
  Write(out + "/com-results", "two", ComResultHeader() + ComResultLines(0, result) + ComResultLines(1, failed));
  return 0;
}
