// The UnInstall program: removes an installation from the script named like itself.
#include <windows.h>

#include "ComCapture.h"
#include "U_DEBUG0.h"
#include "UnMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Started again to call COM servers' exports in a process of their own.
  int code = 0;
  if (RunComHelperIfAsked(code)) return code;
  StartDebugChannel();
  return UninstallMain();
}
