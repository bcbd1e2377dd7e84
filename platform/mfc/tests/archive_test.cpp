// The archive's byte form, object references and its handling of bad input.
#include "mfc_test_support.h"

#include <functional>
#include <memory>

// --- test classes -----------------------------------------------------------

class CArPoint : public CObject {
  DECLARE_SERIAL(CArPoint)

 public:
  // Loading creates the object with this constructor before Serialize fills it in, so a
  // serializable class needs one.
  CArPoint() = default;
  CArPoint(LONG x, LONG y) : m_x(x), m_y(y) {}
  // Both branches must name the fields in the same order, because the bytes carry no field names.
  // A point takes 8 bytes.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_x << m_y;
    else
      ar >> m_x >> m_y;
  }
  LONG m_x = 0;
  LONG m_y = 0;
};
IMPLEMENT_SERIAL(CArPoint, CObject, 1)

class CArPoint3 : public CArPoint {
  DECLARE_SERIAL(CArPoint3)

 public:
  void Serialize(CArchive& ar) override {
    // The base part goes first in both directions, so a stored CArPoint3 is x, y, z in 12 bytes.
    CArPoint::Serialize(ar);
    if (ar.IsStoring())
      ar << m_z;
    else
      ar >> m_z;
  }
  LONG m_z = 0;
};
IMPLEMENT_SERIAL(CArPoint3, CArPoint, 1)

// Versionable: reads whatever schema was stored and remembers it.
class CArVersioned : public CObject {
  DECLARE_SERIAL(CArVersioned)

 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_value;
    } else {
      // The stored schema can be asked for while the object is being read. Once the read is over
      // the archive answers -1, as SchemaChecks verifies.
      m_loadedSchema = ar.GetObjectSchema();
      ar >> m_value;
    }
  }
  WORD m_value = 0;
  UINT m_loadedSchema = 0;
};
// The flag lets loading accept schemas other than 2. It is a marker for the class only and is not
// part of the stored number.
IMPLEMENT_SERIAL(CArVersioned, CObject, VERSIONABLE_SCHEMA | 2)

// Not versionable, schema 3.
class CArStrict : public CObject {
  // It has no Serialize of its own, so a class record alone is a complete stored object.
  DECLARE_SERIAL(CArStrict)
};
IMPLEMENT_SERIAL(CArStrict, CObject, 3)

// A tree node that owns its children and points back to its parent.
class CArNode : public CObject {
  DECLARE_SERIAL(CArNode)

 public:
  ~CArNode() override {
    // Deletes the whole subtree, as each child does the same. The parent pointer is not owned;
    // deleting it here would free the parent twice.
    for (INT_PTR i = 0; i < m_children.GetSize(); ++i) delete m_children[i];
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      // The parent goes out as an object reference. When a child is stored from its parent, the
      // parent already has an index, so only a back-reference is written and the recursion ends.
      ar << m_name << m_pParent;
      ar.WriteCount(m_children.GetSize());
      for (INT_PTR i = 0; i < m_children.GetSize(); ++i) ar << m_children[i];
    } else {
      ar >> m_name >> m_pParent;
      DWORD_PTR n = ar.ReadCount();
      // Children are added one at a time instead of sizing the array from the count, so a false
      // count runs into the end of the data before it can claim much memory.
      for (DWORD_PTR i = 0; i < n; ++i) {
        CArNode* pChild = nullptr;
        ar >> pChild;
        m_children.Add(pChild);
      }
    }
  }
  CString m_name;
  CArNode* m_pParent = nullptr;
  CArray<CArNode*, CArNode*> m_children;
};
IMPLEMENT_SERIAL(CArNode, CObject, 1)

// A tree written without object records between its levels: each node
// reads the next itself, as a layout's nodes do, and says so to the archive.
class CArRecordChain : public CObject {
 public:
  ~CArRecordChain() override { delete m_pNext; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      // Each node is one byte: 1 if another follows, 0 for the last. A chain of three is 1, 1, 0.
      ar << static_cast<BYTE>(m_pNext != nullptr);
      if (m_pNext != nullptr) m_pNext->Serialize(ar);
      return;
    }
    // These nodes are read by direct calls, not as archive objects, so the archive would not see
    // the depth without this scope. It stays open while the next node is read below.
    CArchive::CNestingScope nesting(ar);
    BYTE more = 0;
    ar >> more;
    if (more == 0) return;
    // The new node is attached before it is read. If the deeper read throws, the destructor of the
    // chain's head still frees it.
    m_pNext = new CArRecordChain;
    m_pNext->Serialize(ar);
  }
  CArRecordChain* m_pNext = nullptr;
};

// Dynamic only: no creation function, so it cannot come out of an archive.
class CArDynamicOnly : public CObject {
  DECLARE_DYNAMIC(CArDynamicOnly)
};
IMPLEMENT_DYNAMIC(CArDynamicOnly, CObject)

Bytes ClassRecord(WORD schema, const std::string& name) {
  // A new class is the tag 0xFFFF, the schema, the name length and the name without a terminator.
  // Schema 1 with "CArPoint" takes 2 + 2 + 2 + 8 = 14 bytes.
  return Cat({W(0xFFFF), W(schema), W(static_cast<WORD>(name.size())), Text(name)});
}

// --- primitives ---------------------------------------------------------------

struct PrimitiveCase {
  // Pairs a store and a load step with the exact bytes between them. A round trip alone would pass
  // if both sides shared the same mistake.
  const char* name;
  std::function<void(CArchive&)> store;
  Bytes expected;
  std::function<void(CArchive&)> loadAndCheck;
};

TEST(ArchivePrimitives, ByteFormsAndRoundTrip) {
  // Noon on 1 January 2000 is 36526.5 in days since 30 December 1899, which is the double expected
  // in the table.
  COleDateTime date(2000, 1, 1, 12, 0, 0);
  COleDateTime invalidDate;
  // An invalid date keeps its status across the archive: status 1 is written in front, with a
  // value of 0.0.
  invalidDate.SetStatus(COleDateTime::invalid);
  COleDateTimeSpan span(1, 12, 0, 0);
  // Counts up to 0xFFFE take one WORD. The value 0xFFFF announces a DWORD, so a count of exactly
  // 0xFFFF also needs the long form. Reading raw bytes past the end returns how many there were, 3
  // of the 4 asked for, while typed reads throw.
  const PrimitiveCase cases[] = {
      {"BYTE", [](CArchive& ar) { ar << static_cast<BYTE>(0xAB); }, {0xAB},
       [](CArchive& ar) { BYTE v; ar >> v; EXPECT_EQ(v, 0xAB); }},
      {"char", [](CArchive& ar) { ar << 'x'; }, {'x'}, [](CArchive& ar) { char v; ar >> v; EXPECT_EQ(v, 'x'); }},
      {"bool", [](CArchive& ar) { ar << true << false; }, {1, 0},
       [](CArchive& ar) { bool a, b; ar >> a >> b; EXPECT_TRUE(a); EXPECT_FALSE(b); }},
      {"WORD", [](CArchive& ar) { ar << static_cast<WORD>(0x1234); }, W(0x1234),
       [](CArchive& ar) { WORD v; ar >> v; EXPECT_EQ(v, 0x1234); }},
      {"short", [](CArchive& ar) { ar << static_cast<short>(-2); }, {0xFE, 0xFF},
       [](CArchive& ar) { short v; ar >> v; EXPECT_EQ(v, -2); }},
      {"LONG", [](CArchive& ar) { ar << static_cast<LONG>(-2); }, D(0xFFFFFFFE),
       [](CArchive& ar) { LONG v; ar >> v; EXPECT_EQ(v, -2); }},
      {"DWORD", [](CArchive& ar) { ar << static_cast<DWORD>(0x89ABCDEF); }, D(0x89ABCDEF),
       [](CArchive& ar) { DWORD v; ar >> v; EXPECT_EQ(v, 0x89ABCDEFu); }},
      {"BOOL and int as LONG", [](CArchive& ar) { ar << static_cast<BOOL>(TRUE) << 7; }, Cat({D(1), D(7)}),
       [](CArchive& ar) { BOOL b; int i; ar >> b >> i; EXPECT_EQ(b, TRUE); EXPECT_EQ(i, 7); }},
      {"float", [](CArchive& ar) { ar << 1.5f; }, D(0x3FC00000),
       [](CArchive& ar) { float v; ar >> v; EXPECT_EQ(v, 1.5f); }},
      {"double", [](CArchive& ar) { ar << 1.0; }, Q(0x3FF0000000000000ULL),
       [](CArchive& ar) { double v; ar >> v; EXPECT_EQ(v, 1.0); }},
      {"LONGLONG", [](CArchive& ar) { ar << static_cast<LONGLONG>(0x0102030405060708LL); }, Q(0x0102030405060708ULL),
       [](CArchive& ar) { LONGLONG v; ar >> v; EXPECT_EQ(v, 0x0102030405060708LL); }},
      {"RECT", [](CArchive& ar) { RECT rc = {1, -2, 3, 4}; ar << rc; }, Cat({D(1), D(0xFFFFFFFE), D(3), D(4)}),
       [](CArchive& ar) { RECT rc; ar >> rc; EXPECT_EQ(rc.left, 1); EXPECT_EQ(rc.top, -2); EXPECT_EQ(rc.bottom, 4); }},
      {"COleDateTime", [date](CArchive& ar) { ar << date; }, Cat({D(0), F64(36526.5)}),
       [date](CArchive& ar) { COleDateTime v; ar >> v; EXPECT_EQ(v, date); EXPECT_EQ(v.GetHour(), 12); }},
      {"COleDateTime invalid", [invalidDate](CArchive& ar) { ar << invalidDate; }, Cat({D(1), F64(0.0)}),
       [](CArchive& ar) { COleDateTime v; ar >> v; EXPECT_EQ(v.GetStatus(), COleDateTime::invalid); }},
      {"COleDateTimeSpan", [span](CArchive& ar) { ar << span; }, Cat({D(0), F64(1.5)}),
       [](CArchive& ar) { COleDateTimeSpan v; ar >> v; EXPECT_EQ(v.GetTotalDays(), 1.5); }},
      {"count small", [](CArchive& ar) { ar.WriteCount(0); ar.WriteCount(0xFFFE); }, Cat({W(0), W(0xFFFE)}),
       [](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), 0u); EXPECT_EQ(ar.ReadCount(), 0xFFFEu); }},
      {"count large", [](CArchive& ar) { ar.WriteCount(0xFFFF); ar.WriteCount(0x12345); },
       Cat({W(0xFFFF), D(0xFFFF), W(0xFFFF), D(0x12345)}),
       [](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), 0xFFFFu); EXPECT_EQ(ar.ReadCount(), 0x12345u); }},
      {"raw bytes", [](CArchive& ar) { ar.Write("abc", 3); }, Text("abc"),
       [](CArchive& ar) { char buf[4] = {}; EXPECT_EQ(ar.Read(buf, 4), 3u); EXPECT_STREQ(buf, "abc"); }},
      {"text lines", [](CArchive& ar) { ar.WriteString("one\r\ntwo\nthree"); }, Text("one\r\ntwo\nthree"),
       [](CArchive& ar) {
         // Both line endings are removed. The last line counts although nothing ends it, and only
         // the read after it returns FALSE and clears the string.
         CString s;
         EXPECT_TRUE(ar.ReadString(s)); EXPECT_EQ(s, "one");
         EXPECT_TRUE(ar.ReadString(s)); EXPECT_EQ(s, "two");
         EXPECT_TRUE(ar.ReadString(s)); EXPECT_EQ(s, "three");
         EXPECT_FALSE(ar.ReadString(s)); EXPECT_TRUE(s.IsEmpty());
       }},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = StoreBytes(c.store);
    EXPECT_EQ(bytes, c.expected);
    LoadBytes(bytes, [&](CArchive& ar) {
      c.loadAndCheck(ar);
      // Catches a load that gives the right value but leaves some of its bytes unread.
      EXPECT_TRUE(ar.IsBufferEmpty());
    });
  }
}

TEST(ArchiveStrings, LengthPrefixAtEveryBoundary) {
  struct Case {
    size_t length;
    Bytes prefix;
  };
  // Lengths below 255 take one byte, and 0xFF announces a WORD. The WORD form stops at 0xFFFD
  // because 0xFFFE there marks wide text and 0xFFFF announces a DWORD. So a length of 0xFFFE is
  // written as 0xFF, 0xFFFF and then the DWORD 0xFFFE.
  const Case cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {254, {0xFE}},
      {255, Cat({{0xFF}, W(255)})},
      {0xFFFD, Cat({{0xFF}, W(0xFFFD)})},
      {0xFFFE, Cat({{0xFF}, W(0xFFFF), D(0xFFFE)})},
      {0xFFFF, Cat({{0xFF}, W(0xFFFF), D(0xFFFF)})},
      {0x10000, Cat({{0xFF}, W(0xFFFF), D(0x10000)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'a');
    // A changing pattern makes a shifted or repeated block show up in the comparison, which a run
    // of one letter would hide.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    CString s(text.data(), static_cast<int>(text.size()));
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar << s; });
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin()));
    EXPECT_EQ(0, std::memcmp(bytes.data() + c.prefix.size(), text.data(), text.size()));
    // Starts with text in it, to show that loading replaces the content and does not append.
    CString loaded("previous");
    LoadBytes(bytes, [&](CArchive& ar) { ar >> loaded; });
    EXPECT_EQ(loaded, s);
  }
}

TEST(ArchiveStrings, WideFormIsReadAsUtf8) {
  // "Aé€😀": five UTF-16 units, one of them a surrogate pair.
  Bytes shortForm = Cat({{0xFF}, W(0xFFFE), {0x05}, W(0x0041), W(0x00E9), W(0x20AC), W(0xD83D), W(0xDE00)});
  CString s;
  LoadBytes(shortForm, [&](CArchive& ar) { ar >> s; });
  // The length 5 counts UTF-16 units, but the result has 1 + 2 + 3 + 4 = 10 bytes, as the
  // surrogate pair becomes one four-byte character.
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

  // Wide text with the WORD length form, and a lone surrogate.
  Bytes longForm = Cat({{0xFF}, W(0xFFFE), {0xFF}, W(300)});
  for (int i = 0; i < 299; ++i) longForm = Cat({longForm, W('x')});
  // The 300th unit is half a pair with nothing to complete it. The byte after it belongs to the
  // next value, not to the text.
  longForm = Cat({longForm, W(0xD800), {0x07}});
  BYTE after = 0;
  LoadBytes(longForm, [&](CArchive& ar) { ar >> s >> after; });
  // The lone surrogate becomes the replacement character U+FFFD, three bytes in UTF-8, and the
  // text before it is kept.
  EXPECT_EQ(s, CString('x', 299) + "\xEF\xBF\xBD");
  // Getting 7 here proves that the string used exactly its 300 units, neither stopping at the bad
  // one nor reading on.
  EXPECT_EQ(after, 7);

  // Wide text with the DWORD length form.
  Bytes dwordForm = Cat({{0xFF}, W(0xFFFE), {0xFF}, W(0xFFFF), D(2), W('h'), W('i')});
  LoadBytes(dwordForm, [&](CArchive& ar) { ar >> s; });
  EXPECT_EQ(s, "hi");
}

// --- objects ------------------------------------------------------------------

TEST(ArchiveObjects, ReferencesShareOneIndexCounter) {
  // Classes and objects draw their numbers from one counter in order of first appearance, so a new
  // class moves the number of every object after it.
  CArPoint a(1, 2), b(3, 4);
  CArPoint3 c;
  c.m_x = 5;
  c.m_y = 6;
  c.m_z = 7;
  Bytes bytes = StoreBytes([&](CArchive& ar) {
    ar << &a;                                    // class 1, object 2
    ar << &b;                                    // class ref, object 3
    ar << &a;                                    // back-reference
    ar << static_cast<CObject*>(nullptr);        // null
    ar << &c;                                    // class 4, object 5
    ar << &c;                                    // back-reference
    ar.WriteClass(RUNTIME_CLASS(CArPoint));      // class reference alone
  });
  // A reference to an object is its plain index, and one to a class has the top bit set: object 2
  // is 0x0002, class 1 is 0x8001. Zero is the null pointer. A class record or class reference is
  // followed by the fields of a new object.
  Bytes expected = Cat({ClassRecord(1, "CArPoint"), D(1), D(2),  //
                        W(0x8001), D(3), D(4),                    //
                        W(0x0002),                                 //
                        W(0x0000),                                 //
                        ClassRecord(1, "CArPoint3"), D(5), D(6), D(7),
                        W(0x0005),  //
                        W(0x8001)});
  EXPECT_EQ(bytes, expected);

  LoadBytes(bytes, [&](CArchive& ar) {
    // pNull starts out pointing at a, so the check further down proves that the load wrote the
    // null.
    CArPoint *pa = nullptr, *pb = nullptr, *pa2 = nullptr, *pNull = &a, *pc = nullptr, *pc2 = nullptr;
    ar >> pa >> pb >> pa2 >> pNull >> pc >> pc2;
    // Only three objects were created. pa2 and pc2 are the same pointers again and must not get
    // owners of their own.
    std::unique_ptr<CArPoint> ownA(pa), ownB(pb), ownC(pc);
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->GetRuntimeClass(), RUNTIME_CLASS(CArPoint));
    EXPECT_EQ(pa->m_x, 1);
    EXPECT_EQ(pb->m_y, 4);
    EXPECT_EQ(pa2, pa);
    EXPECT_EQ(pNull, nullptr);
    ASSERT_TRUE(pc->IsKindOf(RUNTIME_CLASS(CArPoint3)));
    EXPECT_EQ(static_cast<CArPoint3*>(pc)->m_z, 7);
    EXPECT_EQ(pc2, pc);
    EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(CArPoint)), RUNTIME_CLASS(CArPoint));
  });
}

TEST(ArchiveObjects, LargeIndexForms) {
  // Push the counter up with mapped objects so the references cross 0x7FFF.
  CArPoint dummy;
  CArPoint a(1, 1), b(2, 2);
  CArPoint3 c, d;
  Bytes bytes = StoreBytes([&](CArchive& ar) {
    // Every call uses up one index even though the object is the same one, so 0x7FFC calls leave
    // 0x7FFD as the next free number.
    for (int i = 0; i < 0x7FFC; ++i) ar.MapObject(&dummy);  // 1..0x7FFC
    ar << &a;   // class 0x7FFD, object 0x7FFE
    ar << &a;   // WORD 0x7FFE: the largest short back-reference
    ar << &b;   // class ref 0xFFFD, object 0x7FFF
    ar << &b;   // 0x7FFF + DWORD 0x7FFF
    ar << &c;   // class 0x8000, object 0x8001
    ar << &d;   // class ref 0x7FFF + DWORD 0x80008000, object 0x8002
    ar << &d;   // 0x7FFF + DWORD 0x8002
  });
  // A WORD has room for indexes up to 0x7FFE, since 0x7FFF announces a DWORD. Class 0x7FFD still
  // fits as 0xFFFD, but object 0x7FFF needs the long form. In the DWORD the top bit marks a class,
  // so class 0x8000 becomes 0x80008000.
  Bytes expected = Cat({ClassRecord(1, "CArPoint"), D(1), D(1),  //
                        W(0x7FFE),                                //
                        W(0xFFFD), D(2), D(2),                    //
                        W(0x7FFF), D(0x7FFF),                     //
                        ClassRecord(1, "CArPoint3"), D(0), D(0), D(0),
                        W(0x7FFF), D(0x80008000), D(0), D(0), D(0),  //
                        W(0x7FFF), D(0x8002)});
  EXPECT_EQ(bytes, expected);

  LoadBytes(bytes, [&](CArchive& ar) {
    // The reader must use up the same indexes first, or every reference in the data would point to
    // the wrong entry.
    for (int i = 0; i < 0x7FFC; ++i) ar.MapObject(&dummy);
    CObject* p[7];
    for (CObject*& q : p) ar >> q;
    // Entries 1, 3 and 6 are back-references to objects already owned here, so they are left out.
    std::unique_ptr<CObject> own0(p[0]), own2(p[2]), own4(p[4]), own5(p[5]);
    EXPECT_EQ(p[1], p[0]);
    EXPECT_EQ(p[3], p[2]);
    EXPECT_EQ(p[6], p[5]);
    EXPECT_EQ(static_cast<CArPoint*>(p[2])->m_x, 2);
    EXPECT_TRUE(p[5]->IsKindOf(RUNTIME_CLASS(CArPoint3)));
    EXPECT_NE(p[5], p[4]);
  });
}

TEST(ArchiveObjects, GraphWithBackPointersReadsBackShared) {
  CArNode root;
  root.m_name = "root";
  for (const char* name : {"left", "right"}) {
    CArNode* child = new CArNode;
    child->m_name = name;
    // The root lives on the stack and the children on the heap, which suits CArNode: its
    // destructor deletes children, never a parent.
    child->m_pParent = &root;
    root.m_children.Add(child);
  }
  Bytes bytes = StoreBytes([&](CArchive& ar) { ar << &root; });
  LoadBytes(bytes, [&](CArchive& ar) {
    CArNode* loaded = nullptr;
    ar >> loaded;
    std::unique_ptr<CArNode> own(loaded);
    ASSERT_EQ(loaded->m_children.GetSize(), 2);
    EXPECT_EQ(loaded->m_children[0]->m_name, "left");
    // The child names its parent while the parent is still being read. This works only if an
    // object gets its index before its own Serialize runs.
    EXPECT_EQ(loaded->m_children[1]->m_pParent, loaded);
    EXPECT_EQ(loaded->m_pParent, nullptr);
  });
}

TEST(ArchiveObjects, SchemaChecks) {
  // A versionable class reads any stored schema and sees it.
  CArVersioned v;
  v.m_value = 9;
  Bytes stored = StoreBytes([&](CArchive& ar) { ar << &v << &v; });
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 4), Cat({W(0xFFFF), W(2)}));  // the flag is not written
  // Built by hand as an older program would have stored it: schema 1 and the WORD value 5, while
  // the class is now at 2.
  Bytes older = Cat({ClassRecord(1, "CArVersioned"), W(5)});
  LoadBytes(older, [](CArchive& ar) {
    CArVersioned* p = nullptr;
    ar >> p;
    std::unique_ptr<CArVersioned> own(p);
    EXPECT_EQ(p->m_loadedSchema, 1u);
    EXPECT_EQ(p->m_value, 5);
    // The schema belongs to the object being read, so there is none to report afterwards.
    EXPECT_EQ(ar.GetObjectSchema(), static_cast<UINT>(-1));
  });

  // A class without the flag refuses another schema.
  Bytes strict = ClassRecord(2, "CArStrict");
  // NULL accepts any class, which leaves the schema number, 2 against the declared 3, as the only
  // reason to refuse.
  EXPECT_EQ(CArchiveException::badSchema,
            ArchiveCause([&] { LoadBytes(strict, [](CArchive& ar) { delete ar.ReadObject(NULL); }); }));
  Bytes strictOk = ClassRecord(3, "CArStrict");
  // Here -1 stands for no exception. The same record with schema 3 loads, so the refusal above was
  // about the number alone.
  EXPECT_EQ(-1, ArchiveCause([&] { LoadBytes(strictOk, [](CArchive& ar) { delete ar.ReadObject(NULL); }); }));
}

TEST(ArchiveObjects, SerializeClassAndNonSerializableClasses) {
  Bytes bytes = StoreBytes([](CArchive& ar) {
    // Writes a class without an object. The first call gives the full record and the second a
    // reference to it, and both use the same index table as stored objects do.
    ar.SerializeClass(RUNTIME_CLASS(CArPoint));
    ar.SerializeClass(RUNTIME_CLASS(CArPoint));
  });
  EXPECT_EQ(bytes, Cat({ClassRecord(1, "CArPoint"), W(0x8001)}));
  LoadBytes(bytes, [](CArchive& ar) {
    ar.SerializeClass(RUNTIME_CLASS(CArPoint));
    EXPECT_EQ(ar.GetObjectSchema(), 1u);
    ar.SerializeClass(RUNTIME_CLASS(CArPoint));
  });

  CArDynamicOnly dyn;
  bool notSupported = false;
  try {
    // The class has no way to be created on loading, so the archive already refuses to store it.
    // Another kind of exception would pass this handler and fail the test.
    StoreBytes([&](CArchive& ar) { ar << &dyn; });
  } catch (CNotSupportedException* e) {
    e->Delete();
    notSupported = true;
  }
  EXPECT_TRUE(notSupported);
}

// --- bad input ------------------------------------------------------------------

TEST(ArchiveBadInput, CorruptRecordsThrowTheRightCause) {
  struct Case {
    const char* name;
    Bytes bytes;
    int cause;
  };
  // The name with a NUL is ten characters long. Compared as a C string it would match CArPoint, so
  // the full length has to count. In the two mixed-up references, index 1 is the class and index 2
  // the object, and each is named with the tag of the other kind. The truncated class record
  // promises 8 letters and brings 4.
  const Case cases[] = {
      {"unknown class name", ClassRecord(1, "CNoSuchClass"), CArchiveException::badClass},
      {"class name with a NUL", ClassRecord(1, std::string("CArPoint\0x", 10)), CArchiveException::badClass},
      {"class that cannot be created", ClassRecord(0xFFFF, "CArDynamicOnly"), CArchiveException::badClass},
      {"class reference to nothing", W(0x8005), CArchiveException::badIndex},
      {"class reference 0", W(0x8000), CArchiveException::badIndex},
      {"big class reference to nothing", Cat({W(0x7FFF), D(0x80001234)}), CArchiveException::badIndex},
      {"back-reference to nothing", W(0x0003), CArchiveException::badIndex},
      {"big back-reference to nothing", Cat({W(0x7FFF), D(0x00012345)}), CArchiveException::badIndex},
      {"back-reference to a class", Cat({ClassRecord(1, "CArPoint"), D(1), D(2), W(0x0001)}),
       CArchiveException::badIndex},
      {"class reference to an object", Cat({ClassRecord(1, "CArPoint"), D(1), D(2), W(0x8002)}),
       CArchiveException::badIndex},
      {"truncated class record", Cat({W(0xFFFF), W(1), W(8), Text("CArP")}), CArchiveException::endOfFile},
      {"truncated object", Cat({ClassRecord(1, "CArPoint"), D(1)}), CArchiveException::endOfFile},
      {"empty", {}, CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.cause, ArchiveCause([&] {
                LoadBytes(c.bytes, [](CArchive& ar) {
                  // Some cases put the bad tag behind a good object, so two reads are needed. The
                  // first object has an owner before the second read can throw.
                  std::unique_ptr<CObject> p1(ar.ReadObject(NULL));
                  CObject* p2 = ar.ReadObject(NULL);
                  // A back-reference may return the first object again, and deleting it here as
                  // well would free it twice.
                  if (p2 != p1.get()) delete p2;
                });
              }));
  }
}

// Bytes of a chain of CArNode objects, each the only child of the one
// before: nested `depth` objects deep.
// Appended in place: a chain tens of thousands deep is built in one pass.
Bytes NodeChain(int depth) {
  // The class record also introduces the first object, which is why the loop adds a class
  // reference only from the second level on.
  Bytes out = ClassRecord(1, "CArNode");
  const auto add = [&out](const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); };
  for (int level = 1; level <= depth; ++level) {
    if (level > 1) add(W(0x8001));  // the class again
    // One node is 5 bytes: an empty name, a null parent and a child count of 1, or 0 at the
    // bottom. With the 13-byte class record and 2 bytes per later class reference, a depth of 2
    // gives 13 + 5 + 7 = 25 bytes.
    add(Cat({{0}, W(0), W(level < depth ? 1 : 0)}));  // no name, no parent
  }
  return out;
}

TEST(ArchiveBadInput, NestingDeeperThanTheLimitIsRefused) {
  // Objects inside objects, and records that read records of their own kind:
  // up to the limit they load, one level more is refused as damage, and so
  // is a chain deep enough to exhaust the stack were it followed. Nothing
  // read before the refusal is left behind (the sanitizers watch).
  const int limit = CArchive::kMaxNesting;
  struct Case {
    const char* what;
    std::function<Bytes(int)> bytes;
    std::function<void(CArchive&)> load;
  } cases[] = {
      {"objects", NodeChain,
       [](CArchive& ar) {
         CArNode* root = nullptr;
         ar >> root;
         delete root;
         // Reached only when the load succeeds. Each level must have given back its count, or
         // later objects in the same archive would hit the limit too early.
         EXPECT_EQ(ar.GetNesting(), 0);
       }},
      {"records", [](int depth) {
         // One byte per record, with 1 for every record but the last, so the vector is exactly as
         // long as the chain.
         Bytes out;
         for (int i = 1; i < depth; ++i) out.push_back(1);
         out.push_back(0);
         return out;
       },
       [](CArchive& ar) {
         CArRecordChain chain;
         chain.Serialize(ar);
         EXPECT_EQ(ar.GetNesting(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(-1, ArchiveCause([&] { LoadBytes(c.bytes(limit), c.load); }));
    // A depth of one more than the limit fixes the boundary exactly, as the line above loads a
    // chain of just the limit.
    EXPECT_EQ(CArchiveException::genericException, ArchiveCause([&] { LoadBytes(c.bytes(limit + 1), c.load); }));
    EXPECT_EQ(CArchiveException::genericException, ArchiveCause([&] { LoadBytes(c.bytes(30000), c.load); }));
  }
  // Storing counts nothing: what is in memory is written whole.
  CArRecordChain deep;
  CArRecordChain* tail = &deep;
  // Links a new node behind the tail and then moves the tail to it.
  for (int i = 0; i < limit + 5; ++i) tail = tail->m_pNext = new CArRecordChain;
  // The head and the limit + 5 nodes added to it make limit + 6 nodes of one byte each.
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { deep.Serialize(ar); }).size(), static_cast<size_t>(limit + 6));
}

TEST(ArchiveObjects, ANewObjectIsNeverABackReference) {
  CArPoint a(1, 2);
  const Bytes bytes = StoreBytes([&](CArchive& ar) { ar << &a << &a << static_cast<CObject*>(nullptr); });
  LoadBytes(bytes, [](CArchive& ar) {
    // The caller becomes the owner of what this returns. That holds only if the object was created
    // by this very read, so a back-reference cannot be accepted.
    std::unique_ptr<CObject> first(ar.ReadNewObject(RUNTIME_CLASS(CArPoint)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<CArPoint*>(first.get())->m_y, 2);
    // The same object again would have a second owner.
    EXPECT_EQ(CArchiveException::badIndex, ArchiveCause([&] { ar.ReadNewObject(RUNTIME_CLASS(CArPoint)); }));
  });
  // Its owner may have deleted it by the time a back-reference names it:
  // the reference is refused without the object being looked at.
  LoadBytes(bytes, [](CArchive& ar) {
    // Deletes the object while its index is still in the archive's table, so the entry now points
    // to freed memory.
    delete ar.ReadNewObject(RUNTIME_CLASS(CArPoint));
    EXPECT_EQ(CArchiveException::badIndex, ArchiveCause([&] { ar.ReadNewObject(RUNTIME_CLASS(CArPoint)); }));
  });
  // Objects read inside the new one may still refer back to it.
  CArNode root;
  auto* child = new CArNode;
  child->m_pParent = &root;
  root.m_children.Add(child);
  // Only the outermost tag has to be a new object. The child's reference to its parent lies inside
  // and is resolved as usual.
  LoadBytes(StoreBytes([&](CArchive& ar) { ar << &root; }), [](CArchive& ar) {
    std::unique_ptr<CObject> read(ar.ReadNewObject(RUNTIME_CLASS(CArNode)));
    auto* node = static_cast<CArNode*>(read.get());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->m_children.GetSize(), 1);
    EXPECT_EQ(node->m_children[0]->m_pParent, node);
  });
  // A null reference has no owner to clash with, so it is allowed and gives a null pointer.
  LoadBytes(Cat({W(0)}), [](CArchive& ar) { EXPECT_EQ(ar.ReadNewObject(NULL), nullptr); });
}

TEST(ArchiveBadInput, WrongClassIsRefused) {
  CArPoint a(1, 2);
  Bytes bytes = StoreBytes([&](CArchive& ar) { ar << &a << &a; });
  EXPECT_EQ(CArchiveException::badClass, ArchiveCause([&] {
              // The stored class is the base of the requested one. The check goes the other way: a
              // stored object must be of the requested class or derived from it.
              LoadBytes(bytes, [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(CArPoint3)); });
            }));
  // The same on a back-reference.
  EXPECT_EQ(CArchiveException::badClass, ArchiveCause([&] {
              LoadBytes(bytes, [](CArchive& ar) {
                // The first read uses the right class and keeps the object alive, so the second
                // read gets as far as the back-reference and its class check.
                std::unique_ptr<CObject> first(ar.ReadObject(RUNTIME_CLASS(CArPoint)));
                ar.ReadObject(RUNTIME_CLASS(CArNode));
              });
            }));
}

TEST(ArchiveBadInput, AbsurdLengthsDoNotAllocate) {
  // A string claiming 2 GB and a count claiming 256 million elements, with
  // only a few bytes behind them.
  Bytes longString = Cat({{0xFF}, W(0xFFFF), D(0x7FFFFFF0), Text("abc")});
  CString s("keep");
  EXPECT_EQ(CArchiveException::endOfFile, ArchiveCause([&] { LoadBytes(longString, [&](CArchive& ar) { ar >> s; }); }));
  // The failed load left the old text in place, so the target is not cleared before the data is
  // known to be complete.
  EXPECT_EQ(s, "keep");
  // The same false length in the wide form, which goes through two markers before the DWORD.
  Bytes longWide = Cat({{0xFF}, W(0xFFFE), {0xFF}, W(0xFFFF), D(0x3FFFFFFF), Text("ab")});
  EXPECT_EQ(CArchiveException::endOfFile, ArchiveCause([&] { LoadBytes(longWide, [&](CArchive& ar) { ar >> s; }); }));

  // One complete string follows the false count, so the load fails after it has already read an
  // element.
  Bytes manyStrings = Cat({W(0xFFFF), D(0x0FFFFFFF), {0x01, 'x'}});
  CStringArray arr;
  arr.Add("old");
  EXPECT_EQ(CArchiveException::endOfFile,
            ArchiveCause([&] { LoadBytes(manyStrings, [&](CArchive& ar) { arr.Serialize(ar); }); }));
  // The array still holds its old element and not the "x" that was read, so the elements may
  // replace the content only once all of them are there.
  ASSERT_EQ(arr.GetSize(), 1);
  EXPECT_EQ(arr[0], "old");

  Bytes manyBytes = Cat({W(0xFFFF), D(0x0FFFFFFF), {1, 2, 3}});
  CByteArray bytesArr;
  EXPECT_EQ(CArchiveException::endOfFile,
            ArchiveCause([&] { LoadBytes(manyBytes, [&](CArchive& ar) { bytesArr.Serialize(ar); }); }));
  EXPECT_EQ(bytesArr.GetSize(), 0);
}

// Every truncation of a valid archive throws and leaves the targets as they were.
TEST(ArchiveBadInput, EveryTruncationThrowsAndKeepsTheTarget) {
  CStringArray strings;
  strings.Add("alpha");
  // At 300 characters the string needs the longer length prefix, so some of the cuts fall inside
  // that prefix as well.
  strings.Add(CString('b', 300));
  CArNode root;
  root.m_name = "root";
  CArNode* child = new CArNode;
  child->m_name = "child";
  child->m_pParent = &root;
  root.m_children.Add(child);
  CMapStringToString map;
  map["k"] = "v";

  // The load further down must read these four parts in the same order. Together they cover a
  // collection, an object graph, a map and a plain value.
  Bytes full = StoreBytes([&](CArchive& ar) {
    strings.Serialize(ar);
    ar << &root;
    map.Serialize(ar);
    ar << COleDateTime(2024, 2, 29, 0, 0, 0);
  });

  // Runs from no bytes at all to one byte short of the whole. The full length is left out because
  // it would load.
  for (size_t len = 0; len < full.size(); ++len) {
    SCOPED_TRACE(len);
    Bytes cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(len));
    CStringArray a;
    a.Add("unchanged");
    CMapStringToString m;
    m["old"] = "1";
    COleDateTime date(1999, 1, 1, 0, 0, 0);
    int cause = ArchiveCause([&] {
      LoadBytes(cut, [&](CArchive& ar) {
        CStringArray tmp;
        tmp.Serialize(ar);
        CArNode* pRoot = nullptr;
        ar >> pRoot;
        // The tree has an owner as soon as it is read, so a cut in the map or the date behind it
        // does not leak the nodes.
        std::unique_ptr<CArNode> own(pRoot);
        CMapStringToString tmpMap;
        tmpMap.Serialize(ar);
        COleDateTime tmpDate;
        ar >> tmpDate;
        // Only reached with the whole archive.
        a.Copy(tmp);
        date = tmpDate;
        m.RemoveAll();
      });
    });
    // The cause must be the end of the file at every cut. A cut in the middle of a number or a tag
    // must not be taken for damaged data of another kind.
    ASSERT_EQ(cause, CArchiveException::endOfFile);
    ASSERT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a[0], "unchanged");
    EXPECT_EQ(m.GetCount(), 1);
    EXPECT_EQ(date.GetYear(), 1999);
  }

  // Each collection keeps its content when its own load fails half-way.
  Bytes listBytes = StoreBytes([&](CArchive& ar) { ar.WriteCount(2); ar << CString("one"); });
  CStringList sl;
  sl.AddTail("kept");
  EXPECT_EQ(CArchiveException::endOfFile, ArchiveCause([&] { LoadBytes(listBytes, [&](CArchive& ar) { sl.Serialize(ar); }); }));
  ASSERT_EQ(sl.GetCount(), 1);
  EXPECT_EQ(sl.GetHead(), "kept");
}

TEST(ArchiveBadInput, WrongDirectionThrows) {
  // The cause names what the archive can do, not what was tried: reading from a storing archive
  // gives writeOnly, and writing to a loading one gives readOnly.
  EXPECT_EQ(CArchiveException::writeOnly, ArchiveCause([] {
              StoreBytes([](CArchive& ar) {
                WORD w;
                ar >> w;
              });
            }));
  EXPECT_EQ(CArchiveException::readOnly, ArchiveCause([] {
              LoadBytes(W(1), [](CArchive& ar) { ar << static_cast<WORD>(1); });
            }));
}

// --- buffering -------------------------------------------------------------------

TEST(ArchiveBuffer, SmallBuffersAndLargeBlocksGiveTheSameBytes) {
  std::string big(10000, 'z');
  auto write = [&](CArchive& ar) {
    // One round is 4 + 8 + 1 = 13 bytes, which does not divide the 16-byte buffer, so values keep
    // falling across its edge.
    for (int i = 0; i < 100; ++i) ar << static_cast<DWORD>(i) << 2.5 << static_cast<BYTE>(i);
    // The block is far larger than the small buffer and fits whole into the large one, so both
    // ways of writing it are compared.
    ar.Write(big.data(), static_cast<UINT>(big.size()));
    ar << CString(big.c_str());
  };
  Bytes small = StoreBytes(write, 16);
  Bytes large = StoreBytes(write, 65536);
  EXPECT_EQ(small, large);
  // Loads with a third buffer size, 128, as the bytes must not depend on the size they were
  // written with.
  LoadBytes(small, [&](CArchive& ar) {
    for (int i = 0; i < 100; ++i) {
      DWORD d;
      double x;
      BYTE b;
      ar >> d >> x >> b;
      ASSERT_EQ(d, static_cast<DWORD>(i));
      ASSERT_EQ(x, 2.5);
    }
    std::string back(big.size(), '\0');
    EXPECT_EQ(ar.Read(back.data(), static_cast<UINT>(back.size())), back.size());
    EXPECT_EQ(back, big);
    CString s;
    ar >> s;
    EXPECT_EQ(s.GetLength(), 10000);
  }, 128);
}

TEST(ArchiveBuffer, LoadingCloseGivesUnreadBytesBackToTheFile) {
  Bytes bytes = Cat({D(1), D(2), D(3)});
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  {
    CArchive ar(&file, CArchive::load);
    DWORD d;
    ar >> d;
    ar.Close();
  }
  // The archive may have buffered all 12 bytes, but only one DWORD was used. Close must put the
  // file back to position 4, so that whoever reads the file next starts at the second value.
  EXPECT_EQ(file.GetPosition(), 4u);
}

TEST(ArchiveBuffer, DestroyedWhileUnwindingWritesNothing) {
  CMemFile file;
  try {
    CArchive ar(&file, CArchive::store);
    ar << static_cast<DWORD>(42);
    // The value is still in the archive's buffer at this point. The archive is destroyed on the
    // way to the handler, and half-finished data must not reach the file then.
    AfxThrowUserException();
  } catch (CException* e) {
    e->Delete();
  }
  EXPECT_EQ(file.GetLength(), 0u);
  {
    // The same file and value without an exception, to show that the empty file above came from
    // the unwinding.
    CArchive ar(&file, CArchive::store);
    ar << static_cast<DWORD>(42);
    EXPECT_EQ(ar.GetFile(), &file);
    EXPECT_TRUE(ar.IsStoring());
  }
  EXPECT_EQ(file.GetLength(), 4u);  // the destructor flushed
}
