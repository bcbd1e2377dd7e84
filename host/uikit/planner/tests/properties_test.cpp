#include "planner_test_util.h"
