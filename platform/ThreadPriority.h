#pragma once

namespace korvel {

/// The scheduling weight of the calling thread.
class ThreadPriority {
public:
    /// Makes the calling thread, and the threads it starts from now on, give way to the
    /// process's other threads when cores are short: work in the background (a filmstrip) then
    /// takes the time the picture playing leaves, and all the cores when nothing else runs.
    /// Answers false when the system refused.
    static bool Background();

    /// How much nicer than normal Background() makes a thread.
    static constexpr int kBackgroundNice = 10;
};

} // namespace korvel
