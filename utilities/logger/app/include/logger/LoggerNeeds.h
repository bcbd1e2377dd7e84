// What the Logger's parts leave to the program: the links, hooks and callbacks
// through which a part reaches another. Left empty, a behaviour does not
// happen and nothing says so (a tool that never starts, a list that keeps its
// rows after a switch of scheme), so the program checks them once its window
// is up and stops, naming the first one left empty, in every build.
#pragma once

#include <string>
#include <vector>

class CAddInHost;
class CEventStore;
class CLoggerAppCore;
class CMainFrame;
class CLoggerNetworkControl;
class CMyThread;
class CViewSchemeList;

struct LoggerParts {
  CEventStore* store = nullptr;
  CViewSchemeList* schemes = nullptr;
  CLoggerAppCore* app = nullptr;
  CMyThread* intake = nullptr;
  CLoggerNetworkControl* network = nullptr;
  CAddInHost* addIns = nullptr;
  CMainFrame* frame = nullptr;
};

// The needs left empty, as "Class::member", in a fixed order; none when every
// need is filled. The list view (CDataView::GetView) is one of them: several
// needs are its to fill.
std::vector<std::string> EmptyLoggerNeeds(const LoggerParts& parts);

// Stops the program with the first need left empty.
void CheckLoggerNeeds(const LoggerParts& parts);
