// The days of a surface scan schedule, Sunday first: the code the modify command takes for the
// day (a listing shows it in upper case) and the attributes of the day's start and duration.
#pragma once

#include "text/keys.h"

struct ScheduleDay {
    const char* code;
    const char* start;
    const char* duration;
};

inline constexpr ScheduleDay kScheduleDays[] = {
    {"su", ATTR_NAME_SUNDAY_SCHEDULE_START, ATTR_NAME_SUNDAY_SCHEDULE_DURATION},
    {"m", ATTR_NAME_MONDAY_SCHEDULE_START, ATTR_NAME_MONDAY_SCHEDULE_DURATION},
    {"t", ATTR_NAME_TUESDAY_SCHEDULE_START, ATTR_NAME_TUESDAY_SCHEDULE_DURATION},
    {"w", ATTR_NAME_WEDNESDAY_SCHEDULE_START, ATTR_NAME_WEDNESDAY_SCHEDULE_DURATION},
    {"th", ATTR_NAME_THURSDAY_SCHEDULE_START, ATTR_NAME_THURSDAY_SCHEDULE_DURATION},
    {"f", ATTR_NAME_FRIDAY_SCHEDULE_START, ATTR_NAME_FRIDAY_SCHEDULE_DURATION},
    {"sa", ATTR_NAME_SATURDAY_SCHEDULE_START, ATTR_NAME_SATURDAY_SCHEDULE_DURATION},
};
