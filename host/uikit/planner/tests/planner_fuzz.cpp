// Fuzz entry for the planner's archive readers (clipboard and drag data reach
// them from other processes). Byte 0 picks the reader: 0 an appointment, 1 a
// recurrence, 2 a property list; the rest is the archive. A read either
// fails with an archive exception, freeing what it read, or yields an object
// whose written form reads back and writes again the same; a recurring
// appointment's occurrences of a year end and strictly increase.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "kitappointment.h"
#include "kitrecurrence.h"

namespace {

const CRuntimeClass* Reader(uint8_t pick) {
  switch (pick % 3) {
    case 0: return RUNTIME_CLASS(CKitAppointment);
    case 1: return RUNTIME_CLASS(CKitRecurrence);
    default: return RUNTIME_CLASS(CKitAppointmentPropertyList);
  }
}

std::unique_ptr<CObject> Read(const CRuntimeClass* pClass, const uint8_t* data, size_t size) {
  CMemFile file;
  if (size) file.Write(data, static_cast<UINT>(size));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  try {
    return std::unique_ptr<CObject>(ar.ReadObject(pClass));
  } catch (CException* e) {
    e->Delete();
    return nullptr;
  }
}

std::vector<uint8_t> Write(CObject* pObject) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(pObject);
    ar.Close();
  }
  std::vector<uint8_t> out(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const CRuntimeClass* pClass = Reader(data[0]);
  std::unique_ptr<CObject> first = Read(pClass, data + 1, size - 1);
  if (!first) return 0;
  NV_FUZZ_CHECK(first->IsKindOf(pClass));

  // What was read is written in the normal form; that form is stable.
  std::vector<uint8_t> once = Write(first.get());
  std::unique_ptr<CObject> second = Read(pClass, once.data(), once.size());
  NV_FUZZ_CHECK(second != nullptr);
  NV_FUZZ_CHECK(Write(second.get()) == once);

  if (pClass == RUNTIME_CLASS(CKitAppointment)) {
    auto* pApp = static_cast<CKitAppointment*>(first.get());
    NV_FUZZ_CHECK(!(pApp->GetFinish() < pApp->GetStart()));
    if (pApp->GetRecurrence() != nullptr) {
      pApp->SetRecurrenceID(1);
      CArray<CKitAppointment*, CKitAppointment*> found;
      COleDateTime from = pApp->GetStart() - COleDateTimeSpan(30.0);
      pApp->GetRecurrence()->Query(found, from, from + COleDateTimeSpan(366.0));
      bool increasing = true;
      for (INT_PTR i = 1; i < found.GetSize(); ++i)
        if (found[i]->IsChangedOccurrence() == FALSE && found[i - 1]->IsChangedOccurrence() == FALSE &&
            !(found[i - 1]->GetStart() < found[i]->GetStart()))
          increasing = false;
      for (INT_PTR i = 0; i < found.GetSize(); ++i) delete found[i];
      NV_FUZZ_CHECK(increasing);
    }
  }
  return 0;
}
