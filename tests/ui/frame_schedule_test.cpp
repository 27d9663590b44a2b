// When each frame is due, from the frames' presentation times.

#include <gtest/gtest.h>

#include "ui/frame_schedule.h"

namespace tarnwick {
namespace {

TEST(FrameScheduleTest, ATimeThatStepsBackCountsAsTheOneBefore) {
    const FrameSchedule schedule({1.0, 0.2, 2.0}, 0.0);
    EXPECT_EQ(schedule.FrameSeconds(1), 1.0);
    EXPECT_EQ(schedule.FrameSeconds(2), 2.0);
    EXPECT_EQ(schedule.EndSeconds(), 2.0);  // never before the last frame
    EXPECT_EQ(FrameSchedule({0.5, 1.0}, 3.0).EndSeconds(), 3.0);
}

TEST(FrameScheduleTest, StreamTimesRunAtTheAudioClockAndTheFilmEndsOneFrameAfterItsLast) {
    // 239.67 ticks a second: frames 8 ticks apart are 1/29.96 s apart.
    const FrameSchedule film = FrameSchedule::FromStreamTimes({0, 8, 16}, 0.0);
    ASSERT_EQ(film.Frames(), 3);
    EXPECT_NEAR(film.FrameSeconds(1), 8 * 184 / 44100.0, 1e-12);
    EXPECT_NEAR(film.EndSeconds(), 24 * 184 / 44100.0, 1e-12);
    EXPECT_NEAR(film.FrameSeconds(2), 16 * 184 / 44100.0, 1e-12);
    // A sound that outlasts the pictures holds the run open.
    EXPECT_EQ(FrameSchedule::FromStreamTimes({0, 8, 16}, 5.0).EndSeconds(), 5.0);
    EXPECT_EQ(FrameSchedule::FromStreamTimes({240}, 0.0).EndSeconds(), 240 * 184 / 44100.0);
}

}  // namespace
}  // namespace tarnwick
