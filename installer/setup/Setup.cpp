// The Setup program: reads Setup.txt beside itself and runs the installation.
#include <windows.h>

#include "ComCapture.h"
#include "SStartup.h"
#include "U_DEBUG0.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Started again to call COM servers' exports in a process of their own.
  int code = 0;
  if (RunComHelperIfAsked(code)) return code;
  StartDebugChannel();
  EnsurePsapi();
  return SetupMain();
}
