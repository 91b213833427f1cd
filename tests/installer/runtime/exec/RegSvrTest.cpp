// COM servers registered and unregistered through their own exports.
#include <gtest/gtest.h>

#include "ComCapture.h"
#include "Common.h"
#include "ExecOp.h"
#include "ExecTestUtil.h"
#include "RegOp.h"
#include "RegRestore.h"
#include "RegSvr.h"
#include "TestTool.h"
#include "Utils.h"

using namespace exectest;

namespace {

const char kRecordKey[] = "Software\\KvRuntimeTests\\ComServer";

std::string State(const std::string& name, const std::string& value = "State") {
  return ReadString(HKEY_CURRENT_USER, std::string(kRecordKey) + "\\" + name, value);
}

// A capture as text: both ways of reading the copy give the same.
std::wstring Told(const TComResult& r) {
  std::wstring out = std::to_wstring(r.captured) + L" " + std::to_wstring(r.result) + L"\n";
  for (const TComChange& c : r.changes)
    out += std::to_wstring(int(c.kind)) + L" " + c.key + L" [" + c.name + L"] " + std::to_wstring(c.type) + L" " +
           WideText(HexText(c.data)) + L"\n";
  return out;
}

const TComReading kReadings[] = {TComReading::Api, TComReading::Saves};

struct RegSvrTest : ::testing::Test {
  void SetUp() override {
    RemoveKeyTree(HKEY_CURRENT_USER, kRecordKey);
    SetComHelperProgram(BinDir() + "Setup.exe");
    dir = tt::ScratchDir("exec_regsvr");
  }
  void TearDown() override { RemoveKeyTree(HKEY_CURRENT_USER, kRecordKey); }
  std::string Copy(const std::string& name) {
    const std::string path = dir + "\\" + name;
    EXPECT_TRUE(tt::CopyFileTo(BinDir() + "kv_comserver.dll", path));
    return path;
  }
  std::string dir;
};

}  // namespace

TEST_F(RegSvrTest, ServersByExtension) {
  struct Case { std::string name; bool handled; };
  const Case cases[] = {{"server.dll", true}, {"Control.OCX", true}, {"filter.Ax", true}, {"server.exe", false},
                        {"server", false},    {"server.dll.txt", false}};
  for (const auto& c : cases) {
    const std::string path = Copy(c.name);
    EXPECT_EQ(RegisterComServer(path, true), c.handled) << c.name;
    EXPECT_EQ(State(c.name), c.handled ? "registered" : "") << c.name;
    EXPECT_EQ(RegisterComServer(path, false), c.handled) << c.name;
    EXPECT_EQ(State(c.name), c.handled ? "unregistered" : "") << c.name;
  }
}

TEST_F(RegSvrTest, FailuresAndTheCallersState) {
  EXPECT_FALSE(RegisterComServer(Copy("sfalse.dll"), true));  // S_FALSE is no success
  EXPECT_FALSE(RegisterComServer(dir + "\\gone.dll", false));
  EXPECT_FALSE(RegisterComServer(BinDir() + "kv_verone.dll", true));  // no export
  // COM is ready during the call; the caller's error mode comes back afterwards.
  const UINT before = SetErrorMode(SEM_NOGPFAULTERRORBOX);
  EXPECT_TRUE(RegisterComServer(Copy("mode.dll"), true));
  EXPECT_EQ(SetErrorMode(before), UINT(SEM_NOGPFAULTERRORBOX));
  EXPECT_EQ(State("mode.dll", "ComReady"), "1");
  EXPECT_EQ(std::stoul(State("mode.dll", "ErrorMode")) & SEM_FAILCRITICALERRORS, UINT(SEM_FAILCRITICALERRORS));
}

TEST_F(RegSvrTest, ThroughTheEngine) {
  const std::string path = Copy("engine.ocx");
  EXPECT_TRUE(Perform("Register OCX/COM Server", path));
  EXPECT_EQ(State("engine.ocx"), "registered");
  EXPECT_TRUE(Perform("UnRegister OCX/COM Server", path));
  EXPECT_EQ(State("engine.ocx"), "unregistered");
  EXPECT_FALSE(Perform("Register OCX/COM Server", dir + "\\none.ocx"));
}

// What a registration writes is captured without writing it: the value of the server's
// record, and no copy of the registry left behind; the same read either way.
TEST_F(RegSvrTest, CapturedWithoutWritingIt) {
  std::wstring told[2];
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    const std::vector<TComResult> r =
        CallComServers(TComCall::Capture, {Copy("learnt.dll"), BinDir() + "kv_verone.dll"}, kReadings[way]);
    ASSERT_EQ(r.size(), 2u);
    told[way] = Told(r[0]);
    EXPECT_TRUE(r[0].captured && r[0].Succeeded())
        << r[0].failure << " called " << r[0].called << " " << std::hex << r[0].result;
    bool seen = false;
    for (const TComChange& c : r[0].changes)
      if (c.kind == TComChange::ValueSet && c.name == L"State" &&
          c.key == L"HKEY_CURRENT_USER\\" + WideText(kRecordKey) + L"\\learnt.dll")
        seen = c.data == std::string(reinterpret_cast<const char*>(L"registered"), sizeof L"registered");
    EXPECT_TRUE(seen);
    EXPECT_EQ(State("learnt.dll"), "");
    HKEY scratch;
    EXPECT_NE(
        RegOpenKeyExA(HKEY_USERS, ("~kvreg" + std::to_string(GetCurrentProcessId())).c_str(), 0, KEY_READ, &scratch),
        ERROR_SUCCESS);
    EXPECT_FALSE(r[1].called);  // no export
    EXPECT_TRUE(r[1].changes.empty());
  }
  EXPECT_EQ(told[0], told[1]);
}

// A capture sees the keys that stand and writes none of its own: a server that opens
// HKEY_CLASSES_ROOT\CLSID to write its class below it, and one that writes under HKEY_USERS,
// each over nothing and over an earlier registration of another copy, the same read either
// way. A failed call is no capture.
TEST_F(RegSvrTest, CapturesSeeTheStandingKeysAndWriteNone) {
  const std::string classKey = "HKEY_CLASSES_ROOT\\CLSID\\{7A2D3B5F-6C8E-4D4F-8B32-1E5F9C8A4D62}";
  const std::wstring classWritten =
      L"HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{7A2D3B5F-6C8E-4D4F-8B32-1E5F9C8A4D62}";
  const std::string usersKey = "HKEY_USERS\\.DEFAULT\\Software\\KvTrialServer";
  const struct {
    const char* name;
    const char* dll;
    std::string key, valueKey, value;
    std::wstring written;
    bool earlier;
  } rows[] = {
      {"opens CLSID", "kv_openserver.dll", classKey, classKey + "\\InprocServer32", "",
       classWritten + L"\\InprocServer32", false},
      {"opens CLSID, registered before", "kv_openserver.dll", classKey, classKey + "\\InprocServer32", "",
       classWritten + L"\\InprocServer32", true},
      {"writes under HKEY_USERS", "kv_usersserver.dll", usersKey, usersKey, "Server", WideText(usersKey), false},
      {"writes under HKEY_USERS, registered before", "kv_usersserver.dll", usersKey, usersKey, "Server",
       WideText(usersKey), true}};
  for (const auto& row : rows) {
    std::wstring told[2];
    for (int way = 0; way < 2; ++way) {
      SCOPED_TRACE(row.name + std::string(way ? " (saves)" : " (API)"));
      DeleteRegKey(row.key);
      const std::string first = dir + "\\first.dll", second = dir + "\\second.dll";
      ASSERT_TRUE(tt::CopyFileTo(BinDir() + row.dll, first));
      ASSERT_TRUE(tt::CopyFileTo(BinDir() + row.dll, second));
      if (row.earlier) {
        ASSERT_TRUE(RegisterComServer(first, true));
        ASSERT_EQ(ReadRegValue(row.valueKey, row.value, ""), first);
      }
      const TComResult r = CallComServers(TComCall::Capture, {second}, kReadings[way])[0];
      told[way] = Told(r);
      EXPECT_TRUE(r.captured && r.Succeeded()) << r.failure << " called " << r.called << " " << std::hex << r.result;
      // Only the server's own value changes: an earlier registration's keys stood in the copy.
      bool named = false;
      for (const TComChange& c : r.changes)
        if (c.kind == TComChange::ValueSet && _wcsicmp(c.key.c_str(), row.written.c_str()) == 0 &&
            c.name == WideText(row.value))
          named =
              c.data == std::string(reinterpret_cast<const char*>(WideText(second).c_str()), (second.size() + 1) * 2);
      EXPECT_TRUE(named);
      if (row.earlier) {
        EXPECT_EQ(r.changes.size(), 1u);
        EXPECT_EQ(ReadRegValue(row.valueKey, row.value, ""), first);
      } else {
        EXPECT_FALSE(RegKeyExists(row.key));
      }
      DeleteRegKey(row.key);
    }
    EXPECT_EQ(told[0], told[1]) << row.name;
  }
  const TComResult failed = CallComServers(TComCall::Capture, {Copy("sfalse.dll")})[0];
  EXPECT_FALSE(failed.Succeeded());
}
