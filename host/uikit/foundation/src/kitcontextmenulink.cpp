// Where the context menu manager is found.
#include "kitcontextmenulink.h"

CKitContextMenuLink* (*CKitContextMenuLink::m_pLookup)() = nullptr;
