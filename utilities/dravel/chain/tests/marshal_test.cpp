// The stubs of the transport interfaces with hand-made requests: they check
// what arrives before they call the object.
#include "TestTransport.h"
#include "TransportMarshal.h"

#include <PortEnum.h>

#include <gtest/gtest.h>

namespace {

using nv::com::MarshalReader;
using nv::com::MarshalWriter;

class StubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    g_testLog.connects.clear();
  }
  void TearDown() override { CoUninitialize(); }
};

// A transport that counts its writes.
class CountingTransport : public CTestTransport {
 public:
  STDMETHOD(WriteData)(LONG lSize, BYTE* pData, LONG* pWritten) override {
    ++writes;
    lastSize = lSize;
    if (lSize > 0) last.assign(reinterpret_cast<char*>(pData), static_cast<size_t>(lSize));
    if (pWritten) *pWritten = lSize;
    return S_OK;
  }
  int writes = 0;
  LONG lastSize = -1;
  std::string last;
};

TEST_F(StubTest, WriteDataBytesMustMatchTheCount) {
  CComObject<CountingTransport>* t = nullptr;
  ASSERT_EQ(CComObject<CountingTransport>::CreateInstance(&t), S_OK);
  CComPtr<IDravelComm> keep(t);

  {
    MarshalWriter req;
    req.I4(3);
    req.Bytes("abc", 3);
    req.Byte(1);
    MarshalReader in(req.Data(), req.Size());
    MarshalWriter out;
    EXPECT_EQ(dravel::CommStub(t, 8, in, out), S_OK);
    MarshalReader reply(out.Data(), out.Size());
    LONG written = 0;
    ASSERT_TRUE(reply.I4(&written));
    EXPECT_EQ(written, 3);
    EXPECT_EQ(t->last, "abc");
  }
  {
    // The count says 5, three bytes came: refused before the object is called.
    MarshalWriter req;
    req.I4(5);
    req.Bytes("abc", 3);
    req.Byte(0);
    MarshalReader in(req.Data(), req.Size());
    MarshalWriter out;
    EXPECT_EQ(dravel::CommStub(t, 8, in, out), RPC_E_INVALID_DATA);
  }
  {
    // A request cut short.
    MarshalWriter req;
    req.I4(5);
    MarshalReader in(req.Data(), req.Size());
    MarshalWriter out;
    EXPECT_TRUE(FAILED(dravel::CommStub(t, 8, in, out)));
  }
  {
    // A negative count with no bytes reaches the object, which judges it.
    MarshalWriter req;
    req.I4(-4);
    req.Bytes(nullptr, 0);
    req.Byte(1);
    MarshalReader in(req.Data(), req.Size());
    MarshalWriter out;
    EXPECT_EQ(dravel::CommStub(t, 8, in, out), S_OK);
    EXPECT_EQ(t->lastSize, -4);
  }
  EXPECT_EQ(t->writes, 2);
  MarshalWriter none;
  MarshalReader in(none.Data(), none.Size());
  MarshalWriter out;
  EXPECT_EQ(dravel::CommStub(t, 14, in, out), RPC_E_INVALIDMETHOD);
}

TEST_F(StubTest, EnumNextSendsTheNamesItGot) {
  CComPtr<IEnumDravelPorts> e;
  ASSERT_EQ(dravel::CreatePortEnumerator({"COM1", "COM3"}, &e), S_OK);
  {
    MarshalWriter req;
    req.U4(5);
    MarshalReader in(req.Data(), req.Size());
    MarshalWriter out;
    EXPECT_EQ(dravel::EnumStub(e, 3, in, out), S_FALSE);
    MarshalReader reply(out.Data(), out.Size());
    ULONG n = 0;
    ASSERT_TRUE(reply.U4(&n));
    ASSERT_EQ(n, 2u);
    for (const char* want : {"COM1", "COM3"}) {
      BSTR b = nullptr;
      ASSERT_TRUE(reply.Bstr(&b));
      EXPECT_EQ(nv::com::ToUtf8(b), want);
      SysFreeString(b);
    }
  }
  {
    // More names than one call may carry: refused, nothing allocated for them.
    MarshalWriter req;
    req.U4(0xFFFFFFF0u);
    MarshalReader in(req.Data(), req.Size());
    MarshalWriter out;
    EXPECT_EQ(dravel::EnumStub(e, 3, in, out), E_INVALIDARG);
  }
  UINT count = 0;
  const nv::com::InterfaceMarshaller* table = dravel::TransportMarshallers(&count);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(*table[0].iid, IID_IDravelChain);
  EXPECT_EQ(*table[3].iid, IID__IDravelCommEvents);
}

}  // namespace
