// The race HUD's attack charge bar (see mp_attack_charge_bar.h).
#include "game/screens/mp_attack_charge_bar.h"

#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"

textureStruct* MPAttackChargeBar::GetAttackIcon(const TowerDef::EMPAttack& attack) {
    using TowerGameTypeAsset::Image::EName;
    static const EName kIcons[TowerDef::kNumMPAttacks - 1] = {
        TowerGameTypeAsset::Image::UiMPAttackIconScreenScrub, TowerGameTypeAsset::Image::UiMPAttackIconPibbet,
        TowerGameTypeAsset::Image::UiMPAttackIconAnvil,       TowerGameTypeAsset::Image::UiMPAttackIconParachute,
        TowerGameTypeAsset::Image::UiMPAttackIconWrongColor,  TowerGameTypeAsset::Image::UiMPAttackIconAirMine};
    if (attack < TowerDef::eMPAttackScreenScrub || attack > TowerDef::eMPAttackAirMine) {
        return nullptr;
    }
    return VelbinGameTypeAssets::get(kIcons[attack - 1]);
}
