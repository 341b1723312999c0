// Free stars: seven fixed spots in the house ("Star_01".."Star_07") that light up one at a
// time, one per interval. A cycle wants a number of lit stars set by the frequency ("Low",
// "Medium", "High"; anything else is "Medium") and the star meters filled so far, lights
// that many less those already lit, on spots chosen at random among the free ones, and a
// collected star frees its spot again. A cycle started while an earlier one is still
// lighting runs alongside it; the earlier one stops once it has passed the new cycle's
// number.
//
// A keep-alive singleton: its counters, the lit stars and the spots (its children) live
// across scene loads. A spot is reserved from the moment a cycle chooses it until its star
// is lit (and then held until it is collected) or its cycle stops, so overlapping cycles
// never light one spot twice, and each cycle counts only the stars it really lit.
#pragma once

#include "core/Behaviour.h"

#include <array>
#include <string>
#include <vector>

namespace paw {

class ECON_StarObject;

class ECON_FreeStar_Manager : public Behaviour {
    PAW_COMPONENT(ECON_FreeStar_Manager)
  public:
    static constexpr int kSpots = 7;
    static inline ECON_FreeStar_Manager* instance = nullptr;
    std::string FreeStarFrequency = "Medium";
    float FreeStarInterval = 0; // seconds before each star lights; 0 takes 10
    Ref<ECON_StarObject> Star01, Star02, Star03, Star04, Star05, Star06, Star07;
    int starMeterCounter = 0;
    int numberOfFreeStarsThisCycle = 0;
    int numberOfFreeStarsToDisplay = 0;
    int numberOfFreeStarsOnScreen = 0;
    int numberOfFreeStarsReserved = 0; // chosen by a cycle, not yet lit
    std::vector<int> StarsToActicate;  // this cycle's spots (1..7), unchosen entries 0

    void awake() override;
    void start() override;
    void onDestroy() override;

    // A filled star meter: one more meter counted, and a new cycle.
    void UpdateFreeStarManager();
    // A spot's star was collected; its scene object's name frees the spot.
    void ReturnStarToStarMeter(std::string starName);
    void ActivateAllStars();
    void DeactivateAllStars();

    // The wanted number of lit stars for a frequency after so many filled meters.
    static int wantedStars(const std::string& frequency, int metersFilled);
    // Spot k (1..7), null outside.
    ECON_StarObject* spot(int k) const;
    // Spot k can be chosen (not lit, not reserved).
    bool isAvailable(int k) const { return k >= 1 && k <= kSpots && available_[k]; }
    std::vector<bool> availability() const;
    void setAvailability(std::vector<bool> v);

  private:
    void CalcuateNumberOfFreeStarsToActivate();
    void DetermineWhichFreeStarsToActivate();
    void cycle();
    void releaseReservation(int k);
    Sequence DisplayFreeStars(std::vector<int> starIndexes);
    std::array<bool, kSpots + 1> available_{false, true, true, true, true, true, true, true};
};

} // namespace paw
