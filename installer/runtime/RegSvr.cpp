/*
 * Registers or unregisters one COM server as a one-path batch, returning that single call's
 * success.
 */
#include "RegSvr.h"

#include "ComCapture.h"

bool RegisterComServer(const std::string& path, bool doRegister) {
  return CallComServers(doRegister ? TComCall::Register : TComCall::Unregister, {path})[0].Succeeded();
}
