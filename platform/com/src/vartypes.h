// Sizes of the scalar automation types: one table for the marshaller (the
// bytes a value takes on the wire) and for SAFEARRAY (the bytes an element
// takes in memory), which agree for every scalar.
#pragma once

#include <com/automation.h>

#include <cstddef>

namespace nv::com::detail {

// Bytes of a scalar automation type, 0 for the others.
inline size_t ScalarBytes(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    default:
      return 0;
  }
}

}  // namespace nv::com::detail
