#include "ui/real_speed_clock.h"

#include <algorithm>

namespace tarnwick {

double SoundClock::Seconds() {
    if (!afterSound_) {
        if (output_.Playing()) {
            // Never backwards, whatever the device reports.
            last_ = std::max(last_, start_ + output_.PlayedSeconds());
            return last_;
        }
        afterSound_.emplace(std::max(last_, start_ + output_.PlayedSeconds()));
    }
    return afterSound_->Seconds();
}

}  // namespace tarnwick
