// What the foundation needs from the areas above it: the concrete looks and
// what a change of look does to the bars (the looks fill it), how a floating
// frame is seen through to its frame (the docking code), where the
// application's context menu manager and the frame that stands in as every
// window's top-level frame are found (the frames), who hears that
// the fonts or the colours were made again, and each area's part of the exit
// clean-up.
//
// KitInstall, on top of the framework, fills every area's needs at a
// program's start and then checks them: a need left empty stops the program
// there, with its name, instead of leaving a feature dead later on. A test of
// one area alone fills only what it exercises.
#pragma once

#include "kitvisualmanager.h"

#include <cstddef>
#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

class CKitContextMenuLink;
class CFrameWnd;

struct KitFoundationNeeds {
  // The looks (see KitVisualManagerLinks in kitvisualmanager.h).
  KitVisualManagerLinks looks;
  // Whether a window is a floating frame and the frame it belongs to (the
  // docking code; KitGetParentFrame in kitglobals.h sees through it).
  BOOL (*floatingFrameOwner)(CWnd* pWnd, CFrameWnd** ppOwner) = nullptr;
  // The application's context menu manager, null while it has none.
  CKitContextMenuLink* (*contextMenuManager)() = nullptr;
  // The frame that stands in as every window's top-level frame (an active
  // in-place frame), null while none does (KitGetTopLevelFrame).
  CFrameWnd* (*topLevelStandIn)() = nullptr;
  // Told after KitGlobalData::UpdateFonts made the font set again: every
  // toolbar passes the new fonts to its buttons, whose controls drop the
  // deleted ones (the toolbars).
  void (*fontsChanged)() = nullptr;
  // Told at the end of KitGlobalData::UpdateSysColors: what the docking code
  // drew in the old colours (the smart-docking markers) is made again.
  void (*sysColorsChanged)() = nullptr;
  // Each area's part of the library's exit clean-up (KitLibraryCleanUp), run
  // in this order before the foundation's own: the toolbars' menu states,
  // images and command manager; the frames' keyboard tables; the docking
  // layouts' released containers.
  void (*cleanUpToolbars)() = nullptr;
  void (*cleanUpFrames)() = nullptr;
  void (*cleanUpDocking)() = nullptr;
};
KitFoundationNeeds& KitGetFoundationNeeds();

// Stops the program, naming the need, when it is not filled. Checked in
// every build: a program without a provider is wrong from its first line.
void KitRequireNeed(bool filled, const char* need);

// Each needs record lists its members once, in a specialisation of
// KitNeedsMembers next to its check:
//
//   template <> struct KitNeedsMembers<KitDockingNeeds> {
//     static constexpr auto list = std::make_tuple(KIT_NEED(KitDockingNeeds, toolbars), ...);
//   };
//
// KitCheckNeedsRecord checks every member from that list: a pointer must be
// filled, a member that is a record of its own (with a list) is checked
// member by member. A member added to the record and not to its list fails
// the build (KitNeedsListed); one listed and not filled by any provider
// stops the program at its start.
template <typename Record> struct KitNeedsMembers;  // specialised next to each needs record

template <typename Record, typename Member>
struct KitNeed {
  const char* name;
  Member Record::*member;
};
#define KIT_NEED(Record, member) (KitNeed<Record, decltype(Record::member)>{#member, &Record::member})

namespace kit_needs_detail {
// Converts to any member's type, to count how many members a record takes.
struct AnyMember {
  template <typename T>
  operator T() const;  // NOLINT: implicit on purpose; never called
};
template <typename Record, typename... Taken>
constexpr std::size_t CountMembers() {
  if constexpr (requires { Record{Taken{}..., AnyMember{}}; })
    return CountMembers<Record, Taken..., AnyMember>();
  else
    return sizeof...(Taken);
}
template <typename T>
concept Listed = requires { KitNeedsMembers<T>::list; };
}  // namespace kit_needs_detail

namespace kit_needs_detail {
// No member named twice in the record's list.
template <typename Record>
constexpr bool NamedOnce() {
  return std::apply(
      [](const auto&... need) {
        const std::array<std::string_view, sizeof...(need)> names{std::string_view(need.name)...};
        for (std::size_t i = 0; i < names.size(); ++i)
          for (std::size_t j = i + 1; j < names.size(); ++j)
            if (names[i] == names[j]) return false;
        return true;
      },
      KitNeedsMembers<Record>::list);
}
}  // namespace kit_needs_detail

// True when the record's list names each of its members, each once: as many
// entries as members and none twice, so a member added to the record with an
// entry copied for it still fails.
template <typename Record>
constexpr bool KitNeedsListed() {
  return kit_needs_detail::CountMembers<Record>() == std::tuple_size_v<decltype(KitNeedsMembers<Record>::list)> &&
         kit_needs_detail::NamedOnce<Record>();
}

template <typename Record>
void KitCheckNeedsRecord(const Record& record, const std::string& path) {
  static_assert(KitNeedsListed<Record>(), "a member of the record is missing from its KitNeedsMembers list");
  std::apply(
      [&](const auto&... need) {
        auto check = [&](const auto& entry) {
          const auto& value = record.*(entry.member);
          using Value = std::remove_cvref_t<decltype(value)>;
          const std::string name = path + entry.name;
          if constexpr (kit_needs_detail::Listed<Value>) {
            KitCheckNeedsRecord(value, name + ".");
          } else {
            static_assert(std::is_pointer_v<Value>, "a need is a pointer or a record of needs");
            KitRequireNeed(value != nullptr, name.c_str());
          }
        };
        (check(need), ...);
      },
      KitNeedsMembers<Record>::list);
}

template <>
struct KitNeedsMembers<KitVisualManagerLinks> {
  static constexpr auto list = std::make_tuple(
      KIT_NEED(KitVisualManagerLinks, pDefaultLook), KIT_NEED(KitVisualManagerLinks, onManagerConstructed),
      KIT_NEED(KitVisualManagerLinks, onDefaultManagerChanged), KIT_NEED(KitVisualManagerLinks, adjustToolbars),
      KIT_NEED(KitVisualManagerLinks, redrawAll));
};

template <>
struct KitNeedsMembers<KitFoundationNeeds> {
  static constexpr auto list =
      std::make_tuple(KIT_NEED(KitFoundationNeeds, looks), KIT_NEED(KitFoundationNeeds, floatingFrameOwner),
                      KIT_NEED(KitFoundationNeeds, contextMenuManager), KIT_NEED(KitFoundationNeeds, topLevelStandIn),
                      KIT_NEED(KitFoundationNeeds, fontsChanged),
                      KIT_NEED(KitFoundationNeeds, sysColorsChanged), KIT_NEED(KitFoundationNeeds, cleanUpToolbars),
                      KIT_NEED(KitFoundationNeeds, cleanUpFrames), KIT_NEED(KitFoundationNeeds, cleanUpDocking));
};

// Every need of the foundation is filled (else the program stops).
void KitCheckFoundationNeeds();
