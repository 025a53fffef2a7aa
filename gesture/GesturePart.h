#pragma once

namespace korvel {

/// The parts of a gesture that a picked file can become.
enum class GesturePart { Button, Animation, Sound };

} // namespace korvel
