// Calls of self-registering COM servers' exports in a helper process of their own (the
// running program started again with an internal switch): a server that crashes, hangs or
// loops in DllMain fails there, while the caller stays responsive. A registration can be
// captured instead of made: it then runs against a copy of the registry, and what it wrote
// comes back as data for the caller to apply.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "RecordLines.h"

enum class TComCall { Capture, Register, Unregister };

// How a capture reads the registry copy: through the registry's API, key by key (on every
// system), or from the registry's own saves where the system saves them as text (far faster).
// The fastest way the system allows, unless one is asked for.
enum class TComReading { Fastest, Api, Saves };

// How long one server may take before its helper is ended and the server counts as failed.
const DWORD kComServerLimitMs = 30000;

// Calls the export of every server in one helper process (one more only after a server that
// crashed or hung), waiting with the calling thread's messages pumped. The helper takes its
// job and gives its results through pipes it inherits: no file between them. One result a
// file, in order. Captures change nothing in the real registry, and leave no copy of it.
std::vector<TComResult> CallComServers(TComCall call, const std::vector<std::string>& files,
                                       TComReading reading = TComReading::Fastest);

// Makes one change in the registry; false when it could not.
bool MakeComChange(const TComChange& change);

// The program started as the helper: by default the running one.
void SetComHelperProgram(const std::string& program);

// The key below HKEY_USERS that holds the registry copy of the helpers of process `pid`
// while a capture runs: a run notes it missing before its capture.
std::string ComScratchKey(DWORD pid);
// Takes away what a helper of process `pid` that was ended left of its copy.
void RemoveComScratch(DWORD pid);
// Takes away the copies left by processes that are gone (killed during a capture).
void RemoveLeftComScratch();

// The helper's side: true when the command line asks for a helper, which then ran; its exit
// code in `code`.
bool RunComHelperIfAsked(int& code);

// A wide text in the system's code page, and in lower case.
std::string NarrowText(const std::wstring& text);
std::wstring LowerWide(std::wstring text);
