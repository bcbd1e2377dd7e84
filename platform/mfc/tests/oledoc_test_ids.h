// Resource ids of the in-place activation tests.
#pragma once
#define IDR_SERVER 100
#define IDR_SERVER_EMBEDDED 101
#define IDR_SERVER_INPLACE 102
#define ID_SERVER_COMMAND 32800
