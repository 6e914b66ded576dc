// The executable: a plain main that hands over to the Windows entry point of the game shell.
#include "winmain.h"

int main() {
    return WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
}
