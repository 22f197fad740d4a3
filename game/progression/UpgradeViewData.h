/*
 * Holds the authored look of the upgrade buttons: a label, and a colour and background for each of
 * the two states, buyable or not. UpgradeManager loads the asset once and hands out one view by
 * upgrade type.
 */
#pragma once
// How the three upgrade buttons look.
#include <string>

#include "engine/core/Math.h"
#include "game/records/DataAsset.h"
#include "game/progression/SpriteRef.h"

namespace updraft::game {

// A default view has no text, zero colours and no sprites; GetUpgradeButtonView returns one for an
// unknown type.
struct UpgradeButtonView {
  std::string label;
  Color labelColor{0, 0, 0, 0};         // while the upgrade can be bought
  Color disableLabelColor{0, 0, 0, 0};  // otherwise
  SpriteRef background;
  SpriteRef disableBackground;

  void Visit(FieldVisitor& v) {
    Field(v, "label", label);
    Field(v, "labelColor", labelColor);
    Field(v, "disableLabelColor", disableLabelColor);
    Field(v, "background", background);
    Field(v, "disableBackground", disableBackground);
  }
};

// A new upgrade type needs a field here and a case in GetUpgradeButtonView.
struct UpgradeViewData {
  UpgradeButtonView speed;
  UpgradeButtonView boost;
  UpgradeButtonView offlineEarnings;

  void Visit(FieldVisitor& v) {
    Field(v, "speed", speed);
    Field(v, "boost", boost);
    Field(v, "offlineEarnings", offlineEarnings);
  }
};

class UpgradeViewAsset : public SettingsAsset<UpgradeViewAsset, UpgradeViewData> {
 public:
  static constexpr const char* kAssetType = "UpgradeViewAsset";
  static constexpr const char* directory = "Graphics";
  static constexpr const char* assetName = "Upgrade View";
};

}  // namespace updraft::game
