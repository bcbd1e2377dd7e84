// Planner: run-time classes.
#include "kitplanner.h"
