#pragma once
// EGL::CInstalledService<T>: the one service of a kind in force, with a
// neutral object of the kind answering while none is installed.  The owner
// (the game logic, or a test's fake) installs its own and puts back what it
// got when it goes.

namespace EGL {

template <class T>
class CInstalledService {
public:
    // The installed service, or the neutral one.
    T& Get() { return m_Installed != nullptr ? *m_Installed : m_Neutral; }
    // Installs a service (null: the neutral one); answers the previous one
    // (null when the neutral one was in force).
    T* Install(T* service) {
        T* previous = m_Installed;
        m_Installed = service;
        return previous;
    }

private:
    T m_Neutral;
    T* m_Installed = nullptr;
};

}  // namespace EGL
