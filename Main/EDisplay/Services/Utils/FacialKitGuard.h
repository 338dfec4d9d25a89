#pragma once
// Starts the facial-animation kit once for the process and shuts it down;
// the editor calls them around the display's life.

namespace ED {

class CFacialKitGuard {
public:
    static void Start();
    static void Stop();
    static bool IsStarted();
};

}  // namespace ED
