// Collections: arrays, lists and maps, and their archive forms.
#include "mfc_test_support.h"

#include <functional>
#include <memory>
#include <set>

// Exercises the array, list and map classes in two stages: first their behaviour in memory, then
// the bytes they store and what loading rebuilds. The archive tests store collections with
// StoreBytes, compare or reload the bytes through LoadBytes, and use ArchiveCause where a load
// must fail. Small serializable objects serve as elements, one of them keeping a live count so
// that leaks and double frees show up as a changed number. Most collections here hold plain
// pointers without owning them, so elements live on the stack or are freed by hand after a load.
class CColItem : public CObject {
  DECLARE_SERIAL(CColItem)

 public:
  // Loading creates the object through the serial macros, which need a constructor without
  // arguments; Serialize then fills in the value.
  CColItem() = default;
  explicit CColItem(LONG v) : m_v(v) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_v;
    else
      ar >> m_v;
  }
  LONG m_v = 0;
};
// The last argument is the schema number. It is stored with the class name, so the byte test below
// expects W(1) right after the 0xFFFF tag.
IMPLEMENT_SERIAL(CColItem, CObject, 1)

// Counts its live instances, to show what a failed load leaves behind.
class CColCounted : public CObject {
  DECLARE_SERIAL(CColCounted)

 public:
  CColCounted() { ++s_live; }
  ~CColCounted() override { --s_live; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_v;
    else
      ar >> m_v;
  }
  LONG m_v = 0;
  // Shared by the tests that use this class, and the source objects count too. A test therefore
  // records the value once its sources exist and compares with that, not with zero.
  static int s_live;
};
int CColCounted::s_live = 0;
IMPLEMENT_SERIAL(CColCounted, CObject, 1)

// An object array that owns its elements, as a document's item list does.
class CColOwningArray : public CObArray {
  DECLARE_SERIAL(CColOwningArray)

 public:
  // Elements must come from new and appear once each, since every slot is deleted here. A null
  // slot is harmless.
  ~CColOwningArray() override {
    for (INT_PTR i = 0; i < GetSize(); ++i) delete GetAt(i);
  }
};
IMPLEMENT_SERIAL(CColOwningArray, CObArray, 1)

// Shows how much an array has reserved.
template <class T>
struct CReservedArray : CArray<T, T> {
  // The reserved size is a protected member of the base, hence the derived class; this-> is needed
  // because the base depends on T.
  INT_PTR Reserved() const { return this->m_nMaxSize; }
};

TEST(CArray, SizeGrowthInsertRemove) {
  CArray<int, int> a;
  // Three elements, with a grow step of 10 for later reallocations. The step affects reserved
  // space, not GetSize.
  a.SetSize(3, 10);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a[0], 0);  // new elements are zeroed
  // Index 5 lies past the end, so the size becomes 6 and the skipped slots 3 and 4 are zero.
  a.SetAtGrow(5, 7);
  EXPECT_EQ(a.GetSize(), 6);
  EXPECT_EQ(a.GetUpperBound(), 5);
  EXPECT_EQ(a[5], 7);
  // Two copies of 9 go in at index 1, giving 0 9 9 0 0 0 0 7. Removing three from the front then
  // leaves 0 0 0 0 7, which is why the 7 is found at index 4.
  a.InsertAt(1, 9, 2);
  EXPECT_EQ(a.GetSize(), 8);
  EXPECT_EQ(a[1], 9);
  EXPECT_EQ(a[3], 0);
  a.RemoveAt(0, 3);
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_EQ(a[4], 7);
  a.InsertAt(10, 1);  // past the end: grows
  EXPECT_EQ(a.GetSize(), 11);

  CArray<int, int> b;
  b.Add(1);
  b.Add(2);
  // Append returns the index of the first element added, which is the old size, 11.
  EXPECT_EQ(a.Append(b), 11);
  EXPECT_EQ(a.GetSize(), 13);
  // This overload inserts the whole of b, so its 1 and 2 land at indexes 0 and 1 and the older
  // elements move up by two.
  a.InsertAt(0, &b);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 2);
  a.Copy(b);
  EXPECT_EQ(a.GetSize(), 2);
  // Source and destination are the same buffer, which may move while growing. The result must be 1
  // 2 1 2, so the count to copy has to be the one from before the growth.
  a.Append(a);  // appending itself doubles it
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[3], 2);
  a.FreeExtra();
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());

  bool threw = false;
  try {
    // Index 1 is valid, but five elements from there run past the size of 2, so the range as a
    // whole is rejected. MFC exceptions are thrown as pointers and released with Delete.
    b.RemoveAt(1, 5);
  } catch (CInvalidArgException* e) {
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
}

TEST(CArray, ElementsOfClassTypeAndSelfReferences) {
  CStringArray a;
  a.Add("first");
  // Each call passes a reference to element 0. When the buffer is reallocated that reference would
  // dangle, so the value must survive the move for a[100] to read "first".
  for (int i = 0; i < 100; ++i) a.Add(a[0]);  // the argument lives in the array that grows
  EXPECT_EQ(a.GetSize(), 101);
  EXPECT_EQ(a[100], "first");
  // Inserting also shifts elements while the argument refers to one of them. The copies fill 50 to
  // 52, and the total of 104 is what the next call removes.
  a.InsertAt(50, a[0], 3);
  EXPECT_EQ(a[52], "first");
  a.RemoveAt(0, 104);
  EXPECT_TRUE(a.IsEmpty());
}

TEST(CList, HeadTailInsertFindRemove) {
  CList<int, int> l;
  l.AddTail(2);
  l.AddHead(1);
  POSITION p3 = l.AddTail(3);
  // p3 stays valid while neighbours are added on both sides of it, so the order becomes 1 2 25 3
  // 4.
  l.InsertBefore(p3, 25);
  l.InsertAfter(p3, 4);
  std::vector<int> seen;
  // GetNext returns the current element and moves pos on, setting it to null after the tail; the
  // loop therefore has no step of its own.
  for (POSITION pos = l.GetHeadPosition(); pos != nullptr;) seen.push_back(l.GetNext(pos));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 25, 3, 4}));
  seen.clear();
  for (POSITION pos = l.GetTailPosition(); pos != nullptr;) seen.push_back(l.GetPrev(pos));
  EXPECT_EQ(seen, (std::vector<int>{4, 3, 25, 2, 1}));

  EXPECT_EQ(l.GetAt(l.Find(25)), 25);
  // The second argument means "start after this position", so the one 25 in the list is not found
  // again.
  EXPECT_EQ(l.Find(25, l.Find(25)), nullptr);
  // Indexes count from zero: index 3 in 1 2 25 3 4 happens to hold the value 3, and index 5 equals
  // the count, so it gives null.
  EXPECT_EQ(l.GetAt(l.FindIndex(3)), 3);
  EXPECT_EQ(l.FindIndex(5), nullptr);
  l.RemoveAt(l.Find(25));
  EXPECT_EQ(l.RemoveHead(), 1);
  EXPECT_EQ(l.RemoveTail(), 4);
  EXPECT_EQ(l.GetCount(), 2);
  EXPECT_EQ(l.GetHead(), 2);
  EXPECT_EQ(l.GetTail(), 3);

  CList<int, int> other;
  other.AddTail(9);
  l.AddHead(&other);
  // With 9 2 3 in the list, the walk must stop at the tail it had at the start. Following the
  // nodes it adds would never end; six elements show that it copied three.
  l.AddTail(&l);  // a list appended to itself
  EXPECT_EQ(l.GetCount(), 6);
  EXPECT_EQ(l.GetHead(), 9);
  l.RemoveAll();
  bool threw = false;
  try {
    l.RemoveHead();
  } catch (CInvalidArgException* e) {
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
}

TEST(CMap, LookupSetRemoveIterate) {
  CMap<int, int, CString, const CString&> m;
  EXPECT_EQ(m.GetStartPosition(), nullptr);
  // Indexing adds a missing key with an empty string and returns a reference, which Format fills
  // in place. Keys are multiples of 7, so 21 holds "v3" and 22 is absent.
  for (int i = 0; i < 100; ++i) m[i * 7].Format("v%d", i);
  EXPECT_EQ(m.GetCount(), 100);
  CString v;
  EXPECT_TRUE(m.Lookup(21, v));
  EXPECT_EQ(v, "v3");
  EXPECT_FALSE(m.Lookup(22, v));
  m.SetAt(21, "changed");
  EXPECT_TRUE(m.Lookup(21, v));
  EXPECT_EQ(v, "changed");
  EXPECT_TRUE(m.RemoveKey(21));
  EXPECT_FALSE(m.RemoveKey(21));
  // The order of a map walk is not fixed, so keys are collected in a set. With 99 associations
  // left, a set of 99 also shows that no key came up twice.
  std::set<int> keys;
  for (POSITION pos = m.GetStartPosition(); pos != nullptr;) {
    int k;
    m.GetNextAssoc(pos, k, v);
    keys.insert(k);
  }
  EXPECT_EQ(keys.size(), 99u);
  EXPECT_EQ(keys.count(21), 0u);

  CMapStringToPtr sp;
  int x = 0;
  sp["Key"] = &x;
  void* p = nullptr;
  EXPECT_TRUE(sp.Lookup("Key", p));
  EXPECT_EQ(p, &x);
  EXPECT_FALSE(sp.Lookup("key", p));  // keys compare with case

  CMap<double, double, int, int> byDate;  // keyed like the calendar's date sets
  byDate[36526.0] = 1;
  byDate[36527.5] = 2;
  int n = 0;
  EXPECT_TRUE(byDate.Lookup(36527.5, n));
  EXPECT_EQ(n, 2);
}

TEST(TypedPtrCollections, CastToTheElementType) {
  CColItem a(1), b(2);
  CTypedPtrList<CObList, CColItem*> list;
  list.AddTail(&a);
  list.AddHead(&b);
  POSITION pos = list.GetHeadPosition();
  CColItem* first = list.GetNext(pos);
  EXPECT_EQ(first->m_v, 2);
  EXPECT_EQ(list.GetNext(pos)->m_v, 1);
  // Removing returns the pointer and leaves the object alone, which matters here because a and b
  // are on the stack.
  EXPECT_EQ(list.RemoveTail(), &a);

  CTypedPtrMap<CMapStringToOb, CString, CColItem*> map;
  map.SetAt("a", &a);
  map["b"] = &b;
  CColItem* found = nullptr;
  EXPECT_TRUE(map.Lookup("b", found));
  EXPECT_EQ(found, &b);
  int n = 0;
  for (POSITION p = map.GetStartPosition(); p != nullptr; ++n) {
    CString key;
    CColItem* value;
    map.GetNextAssoc(p, key, value);
    // The walk may yield either key first, so each value is checked against its own key.
    EXPECT_EQ(value, key == "a" ? &a : &b);
  }
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(map.RemoveKey("a"));
}

TEST(CollectionsArchive, TypedCollectionsByteForms) {
  CStringArray sa;
  sa.Add("ab");
  sa.Add("");
  CWordArray wa;
  wa.Add(0x1234);
  CDWordArray da;
  da.Add(0xCAFEBABE);
  CByteArray ba;
  ba.Add(7);
  ba.Add(8);
  CStringList sl;
  sl.AddTail("x");
  CMapStringToString ss;
  ss["k"] = "v";
  CMapWordToOb wo;
  CColItem item(5);
  wo[3] = &item;

  // The collections follow one another with nothing in between, so the load below must read them
  // in this same order and with matching types.
  Bytes bytes = StoreBytes([&](CArchive& ar) {
    sa.Serialize(ar);
    wa.Serialize(ar);
    da.Serialize(ar);
    ba.Serialize(ar);
    sl.Serialize(ar);
    ss.Serialize(ar);
    wo.Serialize(ar);
  });
  // Each collection starts with its element count. A string is a length byte and its characters,
  // so the empty one is a single 0. The map's object follows its key 3: a new-class tag, schema 1,
  // name length 8, the name, then the value 5.
  Bytes expected = Cat({W(2), {2, 'a', 'b'}, {0},   //
                        W(1), W(0x1234),             //
                        W(1), D(0xCAFEBABE),         //
                        W(2), {7, 8},                //
                        W(1), {1, 'x'},              //
                        W(1), {1, 'k'}, {1, 'v'},    //
                        W(1), W(3), W(0xFFFF), W(1), W(8), Text("CColItem"), D(5)});
  EXPECT_EQ(bytes, expected);

  LoadBytes(bytes, [&](CArchive& ar) {
    CStringArray sa2;
    CWordArray wa2;
    CDWordArray da2;
    CByteArray ba2;
    CStringList sl2;
    CMapStringToString ss2;
    CMapWordToOb wo2;
    sa2.Serialize(ar);
    wa2.Serialize(ar);
    da2.Serialize(ar);
    ba2.Serialize(ar);
    sl2.Serialize(ar);
    ss2.Serialize(ar);
    wo2.Serialize(ar);
    EXPECT_EQ(sa2.GetSize(), 2);
    EXPECT_EQ(sa2[0], "ab");
    EXPECT_EQ(wa2[0], 0x1234);
    EXPECT_EQ(da2[0], 0xCAFEBABEu);
    EXPECT_EQ(ba2[1], 8);
    EXPECT_EQ(sl2.GetHead(), "x");
    CString v;
    EXPECT_TRUE(ss2.Lookup("k", v));
    EXPECT_EQ(v, "v");
    CObject* pOb = nullptr;
    ASSERT_TRUE(wo2.Lookup(3, pOb));
    // The map does not free the objects it loaded, so the test takes ownership.
    std::unique_ptr<CObject> own(pOb);
    EXPECT_EQ(static_cast<CColItem*>(pOb)->m_v, 5);
  });
}

TEST(CollectionsArchive, ObjectCollectionsShareObjects) {
  CColItem a(1), b(2);
  CObArray arr;
  arr.Add(&a);
  arr.Add(&b);
  arr.Add(&a);
  CObList list;
  list.AddTail(&b);
  // A null element is legal and must come back as null, still taking up a place in the list.
  list.AddTail(static_cast<CObject*>(nullptr));
  CTypedPtrArray<CObArray, CColItem*> typed;
  typed.Add(&a);

  // One archive spans the three collections, so an object already written is stored again as a
  // reference to the first copy. That is what keeps identity across them.
  Bytes bytes = StoreBytes([&](CArchive& ar) {
    arr.Serialize(ar);
    list.Serialize(ar);
    typed.Serialize(ar);
  });
  LoadBytes(bytes, [&](CArchive& ar) {
    CObArray arr2;
    CObList list2;
    CTypedPtrArray<CObArray, CColItem*> typed2;
    arr2.Serialize(ar);
    list2.Serialize(ar);
    typed2.Serialize(ar);
    // Only two objects exist after the load. arr2[2] is the same object as arr2[0], so giving it
    // an owner as well would delete it twice.
    std::unique_ptr<CObject> ownA(arr2[0]), ownB(arr2[1]);
    EXPECT_EQ(arr2[2], arr2[0]);
    EXPECT_EQ(list2.GetHead(), arr2[1]);
    EXPECT_EQ(list2.GetTail(), nullptr);
    EXPECT_EQ(typed2[0], arr2[0]);
    EXPECT_EQ(typed2[0]->m_v, 1);
  });
}

TEST(CollectionsArchive, TypedCollectionsAreObjectsThemselves) {
  CStringArray names;
  names.Add("a");
  // Storing through a pointer puts class information ahead of the contents: the tag, schema 0,
  // name length 12 and the name. Calling Serialize directly writes the contents alone.
  Bytes bytes = StoreBytes([&](CArchive& ar) { ar << &names; });
  EXPECT_EQ(bytes, Cat({W(0xFFFF), W(0), W(12), Text("CStringArray"), W(1), {1, 'a'}}));
  LoadBytes(bytes, [](CArchive& ar) {
    CStringArray* p = nullptr;
    ar >> p;
    std::unique_ptr<CStringArray> own(p);
    ASSERT_EQ(p->GetSize(), 1);
    EXPECT_EQ(p->GetAt(0), "a");
  });
}

TEST(CollectionsArchive, ListsAndMapsAppendWhenLoaded) {
  CStringList source;
  source.AddTail("b");
  Bytes bytes = StoreBytes([&](CArchive& ar) { source.Serialize(ar); });
  CStringList target;
  // Loading does not clear the target first: "a" stays at the head and the loaded "b" goes behind
  // it.
  target.AddTail("a");
  LoadBytes(bytes, [&](CArchive& ar) { target.Serialize(ar); });
  ASSERT_EQ(target.GetCount(), 2);
  EXPECT_EQ(target.GetTail(), "b");
}

// An address means nothing once written out, so storing throws instead. Only the address of x is
// used, never its value.
TEST(CollectionsArchive, PointerElementsAreRefused) {
  CPtrArray pa;
  int x;
  pa.Add(&x);
  bool refused = false;
  try {
    StoreBytes([&](CArchive& ar) { pa.Serialize(ar); });
  } catch (CNotSupportedException* e) {
    e->Delete();
    refused = true;
  }
  EXPECT_TRUE(refused);
}

TEST(CollectionsArchive, LoadingReservesWhatTheDataHoldsNotABatch) {
  // A small array reserves its own size, a long one no more than it holds.
  for (INT_PTR n : {1, 3, 4096, 5000}) {
    SCOPED_TRACE(n);
    CArray<int, int> source;
    for (INT_PTR i = 0; i < n; ++i) source.Add(static_cast<int>(i));
    Bytes bytes = StoreBytes([&](CArchive& ar) { source.Serialize(ar); });
    CReservedArray<int> loaded;
    LoadBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    ASSERT_EQ(loaded.GetSize(), n);
    EXPECT_EQ(loaded[n - 1], n - 1);
    // The reserve must equal the count exactly, with no spare room from growing in steps.
    EXPECT_EQ(loaded.Reserved(), n);
  }
  // Bytes and strings: one element needs at least one byte of data.
  CByteArray bytesSource;
  bytesSource.SetSize(2);
  CStringArray stringsSource;
  // An empty string still takes its one length byte, the smallest form an element can have.
  stringsSource.Add("");
  Bytes bytes = StoreBytes([&](CArchive& ar) {
    bytesSource.Serialize(ar);
    stringsSource.Serialize(ar);
  });
  // The template arrays read what CByteArray and CStringArray wrote, so the two kinds must share
  // one stored form.
  CReservedArray<BYTE> bytesLoaded;
  CReservedArray<CString> stringsLoaded;
  LoadBytes(bytes, [&](CArchive& ar) {
    bytesLoaded.Serialize(ar);
    stringsLoaded.Serialize(ar);
  });
  EXPECT_EQ(bytesLoaded.Reserved(), 2);
  EXPECT_EQ(stringsLoaded.Reserved(), 1);
}

TEST(CollectionsArchive, ObjectsReadBeforeAFailedLoadAreFreed) {
  CColCounted a, b;
  a.m_v = 1;
  b.m_v = 2;
  CObArray array;
  CObList list;
  CMapStringToOb map;
  // The third element repeats the first, so the stored data ends in a reference to an object
  // already read. Cleaning up slot by slot would free that object twice.
  for (CObject* p : {static_cast<CObject*>(&a), static_cast<CObject*>(&b), static_cast<CObject*>(&a)}) {
    array.Add(p);
    list.AddTail(p);
  }
  map.SetAt("a", &a);
  map.SetAt("b", &b);
  // Collections inside a collection: the plain ones hold objects without
  // freeing them, so a failed outer load must free what they read (down any
  // depth); the owning array frees its own, and must not see them freed twice.
  CColCounted c, d, e, f;
  CObArray innerArray, deepest, deeper;
  innerArray.Add(&c);
  innerArray.Add(&a);
  deepest.Add(&f);
  deeper.Add(&deepest);
  CObList innerList;
  innerList.AddTail(&d);
  innerList.AddTail(&deeper);
  CMapWordToOb innerWords;
  innerWords.SetAt(7, &e);
  innerWords.SetAt(8, &innerArray);  // held twice: freed once
  CColOwningArray owning;
  owning.Add(new CColCounted);
  CObArray outer;
  CObList outerList;
  // The order matters: a is first met inside innerArray and b inside map, so the later &a and &b
  // are references to objects that a nested collection read.
  for (CObject* p : std::initializer_list<CObject*>{&innerArray, &a, &innerList, &map, &innerWords, &owning, &b}) {
    outer.Add(p);
    outerList.AddTail(p);
  }
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(CArchive&)> load;
  } cases[] = {
      {"array", StoreBytes([&](CArchive& ar) { array.Serialize(ar); }),
       [](CArchive& ar) {
         CObArray x;
         x.Serialize(ar);
       }},
      {"array read as an object", StoreBytes([&](CArchive& ar) { ar << &array; }),
       [](CArchive& ar) {
         // When the data is cut, the read throws and the delete is skipped, so nothing in this
         // function frees what was loaded.
         CObArray* p = nullptr;
         ar >> p;
         delete p;
       }},
      {"list", StoreBytes([&](CArchive& ar) { list.Serialize(ar); }),
       [](CArchive& ar) {
         CObList x;
         x.Serialize(ar);
       }},
      {"map", StoreBytes([&](CArchive& ar) { map.Serialize(ar); }),
       [](CArchive& ar) {
         CMapStringToOb x;
         x.Serialize(ar);
       }},
      {"collections nested in an array", StoreBytes([&](CArchive& ar) { outer.Serialize(ar); }),
       [](CArchive& ar) {
         CObArray x;
         x.Serialize(ar);
       }},
      {"collections nested in a list", StoreBytes([&](CArchive& ar) { outerList.Serialize(ar); }),
       [](CArchive& ar) {
         CObList x;
         x.Serialize(ar);
       }},
  };
  // The sources a to f and the one held by owning are alive here, so a clean failure returns to
  // this number. A higher count means a leak, a lower one a double free.
  const int live = CColCounted::s_live;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cut at every byte: whatever was read before the cut is freed, each
    // object once (the array holds one of them twice).
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      Bytes part(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(CArchiveException::endOfFile, ArchiveCause([&] { LoadBytes(part, c.load); })) << cut;
      EXPECT_EQ(CColCounted::s_live, live) << "objects left after a load cut at byte " << cut;
    }
  }
}

TEST(CollectionsArchive, AnOwnedListTakesEachObjectOnce) {
  // A list whose holder frees its elements: an element named twice, or one
  // read before the list, would be freed twice. Such lists are refused, and
  // what the refused load had read is freed, each object once.
  CColCounted a, b;
  a.m_v = 1;
  b.m_v = 2;
  CObList twice;
  twice.AddTail(&a);
  twice.AddTail(&b);
  twice.AddTail(&a);
  CObList good;
  good.AddTail(&a);
  good.AddTail(static_cast<CObject*>(nullptr));
  good.AddTail(&b);
  CObList wrongClass;
  wrongClass.AddTail(new CColItem(5));
  const struct Case {
    const char* what;
    Bytes bytes;
    bool objectFirst;  // an object of someone else's comes before the list
    int cause;
  } cases[] = {
      {"an element named twice", StoreBytes([&](CArchive& ar) { twice.Serialize(ar); }), false,
       CArchiveException::badIndex},
      {"an element read before the list", StoreBytes([&](CArchive& ar) {
         // Writing b on its own first turns the b inside good into a reference to an object that
         // the list did not read itself.
         ar << &b;
         good.Serialize(ar);
       }),
       true, CArchiveException::badIndex},
      {"an element of another class", StoreBytes([&](CArchive& ar) { wrongClass.Serialize(ar); }), false,
       CArchiveException::badClass},
  };
  // This has to wait until the cases are built, because storing the list reads the object. The
  // list does not free it.
  delete wrongClass.RemoveHead();
  const int live = CColCounted::s_live;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CObList list;
    // The list starts with one element of its own, a stack object. A refused load must neither add
    // to the list nor free what was there, hence the count of 1 afterwards.
    list.AddTail(&a);
    EXPECT_EQ(c.cause, ArchiveCause([&] {
                LoadBytes(c.bytes, [&](CArchive& ar) {
                  // This owner frees the earlier object as the exception unwinds, so the refused
                  // load must leave that object alone. Passing NULL accepts any class.
                  std::unique_ptr<CObject> before(c.objectFirst ? ar.ReadObject(NULL) : nullptr);
                  list.SerializeOwned(ar, RUNTIME_CLASS(CColCounted));
                });
              }));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(CColCounted::s_live, live);
  }

  // A good list appends its objects, and what an owned list writes is what
  // Serialize writes; cut anywhere, it frees what it read.
  const Bytes bytes = StoreBytes([&](CArchive& ar) { good.SerializeOwned(ar); });
  EXPECT_EQ(bytes, StoreBytes([&](CArchive& ar) { good.Serialize(ar); }));
  CObList list;
  LoadBytes(bytes, [&](CArchive& ar) { list.SerializeOwned(ar, RUNTIME_CLASS(CColCounted)); });
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(static_cast<CColCounted*>(list.GetHead())->m_v, 1);
  // The null keeps its place in the middle, and the loop below can delete it without harm.
  EXPECT_EQ(list.GetAt(list.FindIndex(1)), nullptr);
  EXPECT_EQ(static_cast<CColCounted*>(list.GetTail())->m_v, 2);
  while (!list.IsEmpty()) delete list.RemoveHead();
  // The same list is reused for each cut, so a failed load must leave it empty for the next. A cut
  // of 0 covers data without even a count.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(CArchiveException::endOfFile,
              ArchiveCause([&] { LoadBytes(part, [&](CArchive& ar) { list.SerializeOwned(ar); }); }))
        << cut;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(CColCounted::s_live, live) << cut;
  }
}
