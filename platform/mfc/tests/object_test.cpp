// Run-time classes, the class registry across modules, and exceptions.
#include "mfc_test_support.h"

#include <dlfcn.h>

#include <memory>

// Checks run-time class information, lookup by name, exceptions thrown by pointer and the
// assertion hook. The three small classes form one chain, each declared with a stronger macro than
// its base: type information only, then creation by name, then serialization. The tests compare
// what each level allows, and a plug-in module shows that the registry follows loading and
// unloading. The exception tests centre on who deletes the object, since a handler, a macro or an
// outer handler may end up owning it.
class CObjAnimal : public CObject {
  DECLARE_DYNAMIC(CObjAnimal)
};
IMPLEMENT_DYNAMIC(CObjAnimal, CObject)

class CObjDog : public CObjAnimal {
  DECLARE_DYNCREATE(CObjDog)
};
IMPLEMENT_DYNCREATE(CObjDog, CObjAnimal)

class CObjPuppy : public CObjDog {
  DECLARE_SERIAL(CObjPuppy)
};
IMPLEMENT_SERIAL(CObjPuppy, CObjDog, VERSIONABLE_SCHEMA | 4)

TEST(RuntimeClass, DerivationCreationAndLookup) {
  CRuntimeClass* pPuppy = RUNTIME_CLASS(CObjPuppy);
  EXPECT_STREQ(pPuppy->m_lpszClassName, "CObjPuppy");
  EXPECT_EQ(pPuppy->m_nObjectSize, static_cast<int>(sizeof(CObjPuppy)));
  // The versionable flag stays in the stored schema next to the number 4, so the comparison needs
  // both.
  EXPECT_EQ(pPuppy->m_wSchema, VERSIONABLE_SCHEMA | 4);
  EXPECT_EQ(pPuppy->m_pBaseClass, RUNTIME_CLASS(CObjDog));
  EXPECT_TRUE(pPuppy->IsDerivedFrom(RUNTIME_CLASS(CObjAnimal)));
  EXPECT_TRUE(pPuppy->IsDerivedFrom(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(RUNTIME_CLASS(CObjAnimal)->IsDerivedFrom(pPuppy));

  EXPECT_EQ(CRuntimeClass::FromName("CObjDog"), RUNTIME_CLASS(CObjDog));
  EXPECT_EQ(CRuntimeClass::FromName("CObjAnimal"), RUNTIME_CLASS(CObjAnimal));
  EXPECT_EQ(CRuntimeClass::FromName("CStringArray"), RUNTIME_CLASS(CStringArray));  // from the platform
  // Lookup is case-sensitive, and both an unknown name and a null one give null.
  EXPECT_EQ(CRuntimeClass::FromName("cobjdog"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);

  // The created object is on the heap and belongs to the caller, hence the unique_ptr.
  std::unique_ptr<CObject> dog(CRuntimeClass::CreateObject("CObjDog"));
  ASSERT_NE(dog, nullptr);
  EXPECT_TRUE(dog->IsKindOf(RUNTIME_CLASS(CObjAnimal)));
  EXPECT_FALSE(dog->IsKindOf(RUNTIME_CLASS(CObjPuppy)));
  // Creation by name alone doesn't make a class serializable; that takes the serial macros.
  EXPECT_FALSE(dog->IsSerializable());
  // The dynamic macros supply type information but no factory, so creation returns null.
  EXPECT_EQ(RUNTIME_CLASS(CObjAnimal)->CreateObject(), nullptr);  // not creatable

  std::unique_ptr<CObject> puppy(pPuppy->CreateObject());
  EXPECT_TRUE(puppy->IsSerializable());
  EXPECT_EQ(DYNAMIC_DOWNCAST(CObjDog, puppy.get()), puppy.get());
  EXPECT_EQ(DYNAMIC_DOWNCAST(CObjPuppy, dog.get()), nullptr);
  EXPECT_EQ(STATIC_DOWNCAST(CObjDog, puppy.get()), puppy.get());
}

// A class defined in a shared object is found by name while the object is
// loaded, and can be read from an archive; it is gone after unloading.
TEST(RuntimeClass, ClassesOfLoadedSharedObjects) {
  // Proves the name is absent beforehand, so finding it later must come from loading the module.
  ASSERT_EQ(CRuntimeClass::FromName("CPluginShape"), nullptr);
  void* module = dlopen(NV_MFC_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  CRuntimeClass* pClass = CRuntimeClass::FromName("CPluginShape");
  ASSERT_NE(pClass, nullptr);
  {
    // These objects must be gone before dlclose, because their destructors and virtual tables live
    // in the module. The inner scope ensures that.
    std::unique_ptr<CObject> shape(pClass->CreateObject());
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar << shape.get(); });
    LoadBytes(bytes, [&](CArchive& ar) {
      // NULL asks for no particular class, so the class recorded in the archive decides what is
      // created.
      std::unique_ptr<CObject> back(ar.ReadObject(NULL));
      EXPECT_EQ(back->GetRuntimeClass(), pClass);
    });
  }
  dlclose(module);
  // pClass points into the unloaded module by now and must not be used; only the name is looked up
  // again.
  EXPECT_EQ(CRuntimeClass::FromName("CPluginShape"), nullptr);
}

TEST(Exceptions, ThrownByPointerAndCaughtAsBase) {
  try {
    AfxThrowFileException(CFileException::sharingViolation, ERROR_SHARING_VIOLATION, "c.dat");
  } catch (CException* e) {
    ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
    auto* fe = static_cast<CFileException*>(e);
    EXPECT_EQ(fe->m_cause, CFileException::sharingViolation);
    EXPECT_EQ(fe->m_lOsError, ERROR_SHARING_VIOLATION);
    char text[200];
    EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::strstr(text, "c.dat"), nullptr);
    e->Delete();
  }
  EXPECT_EQ(CFileException::OsErrorToException(ERROR_FILE_NOT_FOUND), CFileException::fileNotFound);
  EXPECT_EQ(CFileException::OsErrorToException(ERROR_ACCESS_DENIED), CFileException::accessDenied);
  // A system error with no specific mapping falls back to the generic cause.
  EXPECT_EQ(CFileException::OsErrorToException(12345), CFileException::genericException);

  // The memory exception is static: deleting it leaves it usable.
  for (int i = 0; i < 2; ++i) {
    // The second pass throws and reads the message again after the first pass has called Delete.
    try {
      AfxThrowMemoryException();
    } catch (CMemoryException* e) {
      char text[64];
      EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
      e->Delete();
    }
  }
}

TEST(Exceptions, TryCatchMacrosDeleteOnceAndRethrow) {
  int handled = 0;
  TRY {
    AfxThrowArchiveException(CArchiveException::badIndex);
  }
  CATCH(CFileException, e) {
    ADD_FAILURE() << "wrong handler";
  }
  AND_CATCH(CArchiveException, e) {
    EXPECT_EQ(e->m_cause, CArchiveException::badIndex);
    ++handled;  // left to the macros to delete
  }
  END_CATCH

  TRY {
    AfxThrowUserException();
  }
  CATCH_ALL(e) {
    e->Delete();  // deleting by hand as well must not double-delete
    ++handled;
  }
  END_CATCH_ALL

  try {
    TRY {
      AfxThrowNotSupportedException();
    }
    CATCH(CNotSupportedException, e) {
      ++handled;
      // Passes the same exception on, so the inner macros must not delete it; the outer handler
      // does.
      THROW_LAST();
    }
    END_CATCH
  } catch (CNotSupportedException* e) {
    ++handled;
    e->Delete();
  }

  try {
    TRY {
      AfxThrowResourceException();
    }
    CATCH(CResourceException, e) {
      // Rethrowing the caught pointer by name likewise leaves deletion to the outer handler.
      THROW(e);
    }
    END_CATCH
  } catch (CResourceException* e) {
    ++handled;
    e->Delete();
  }
  // One for the archive exception, one for the user exception, two for the one counted in both
  // handlers and one for the resource exception, counted only outside: five.
  EXPECT_EQ(handled, 5);
}

TEST(Diagnostics, AssertGoesThroughTheHook) {
  // Static storage lets the hook, a lambda without captures, reach the counter.
  static int s_failures = 0;
  AFX_ASSERT_HOOK old = AfxSetAssertHook([](LPCSTR, int, LPCSTR) { ++s_failures; });
  AfxAssertFailedLine(__FILE__, __LINE__, "test");
  // A null object counts as a failed assertion, the second one expected below.
  AfxAssertValidObject(nullptr, __FILE__, __LINE__);
  // The hook is global state, so the earlier one is put back before the result is checked.
  AfxSetAssertHook(old);
  EXPECT_EQ(s_failures, 2);
}
