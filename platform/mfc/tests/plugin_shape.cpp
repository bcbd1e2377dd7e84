// A serializable class that lives in a shared object loaded by the tests.
#include <mfc.h>

class CPluginShape : public CObject {
  DECLARE_SERIAL(CPluginShape)

 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_sides;
    else
      ar >> m_sides;
  }
  LONG m_sides = 3;
};
IMPLEMENT_SERIAL(CPluginShape, CObject, 1)
