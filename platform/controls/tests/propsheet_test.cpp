#include "controls_test.h"
NV_CONTROLS_TEST_ENVIRONMENT();
