#pragma once
#include <win/headless.h>
