// Registration of self-registering COM servers (.ocx, .dll, .ax) through their own
// DllRegisterServer / DllUnregisterServer exports, called in a helper process.
#pragma once
#include <string>

// True when the export was found and returned S_OK; a server that crashes or does not end
// within its limit fails.
bool RegisterComServer(const std::string& path, bool doRegister);
