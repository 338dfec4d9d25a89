#pragma once
// The game logic's landscape as the script functions reach it (null while
// there is none).  The game logic installs its landscape when it creates or
// loads one and removes it before the landscape goes.

namespace EGL {

class CLandscape;

CLandscape* GetLogicLandscape();
// Answers the previous one.
CLandscape* SetLogicLandscape(CLandscape* landscape);

}  // namespace EGL
