// Resource ids of the printing tests.
#pragma once

#define IDR_PAGES 310
