#include "ui/ECON_FreeStar_Manager.h"

#include "core/KeepAlive.h"
#include "core/World.h"
#include "ui/ECON_StarObject.h"

#include <algorithm>

namespace paw {

void ECON_FreeStar_Manager::reflect(Reflector<ECON_FreeStar_Manager>& r) {
    r.keptSingleton(instance);
    using M = ECON_FreeStar_Manager;
    r.field("FreeStarFrequency", &M::FreeStarFrequency);
    r.field("FreeStarInterval", &M::FreeStarInterval);
    r.field("Star01", &M::Star01);
    r.field("Star02", &M::Star02);
    r.field("Star03", &M::Star03);
    r.field("Star04", &M::Star04);
    r.field("Star05", &M::Star05);
    r.field("Star06", &M::Star06);
    r.field("Star07", &M::Star07);
    r.property("StarAvailability", &M::availability, &M::setAvailability);
    r.field("starMeterCounter", &M::starMeterCounter);
    r.field("numberOfFreeStarsThisCycle", &M::numberOfFreeStarsThisCycle);
    r.field("numberOfFreeStarsToDisplay", &M::numberOfFreeStarsToDisplay);
    r.field("numberOfFreeStarsOnScreen", &M::numberOfFreeStarsOnScreen);
    r.field("numberOfFreeStarsReserved", &M::numberOfFreeStarsReserved);
    r.field("StarsToActicate", &M::StarsToActicate);
    r.op("UpdateFreeStarManager", &M::UpdateFreeStarManager);
    r.op("ReturnStarToStarMeter", &M::ReturnStarToStarMeter);
    r.op("ActivateAllStars", &M::ActivateAllStars);
    r.op("DeactivateAllStars", &M::DeactivateAllStars);
}

std::vector<bool> ECON_FreeStar_Manager::availability() const {
    return std::vector<bool>(available_.begin() + 1, available_.end());
}

void ECON_FreeStar_Manager::setAvailability(std::vector<bool> v) {
    for (int k = 1; k <= kSpots; ++k)
        available_[k] = k - 1 < int(v.size()) ? bool(v[k - 1]) : true;
}

ECON_StarObject* ECON_FreeStar_Manager::spot(int k) const {
    const Ref<ECON_StarObject>* spots[kSpots] = {&Star01, &Star02, &Star03, &Star04,
                                                 &Star05, &Star06, &Star07};
    return k >= 1 && k <= kSpots ? spots[k - 1]->get() : nullptr;
}

void ECON_FreeStar_Manager::awake() {
    claimKeepAliveInstance(instance, *this);
}

void ECON_FreeStar_Manager::onDestroy() {
    releaseKeepAliveInstance(instance, *this);
}

// The first cycle's first pause takes the interval as the scene set it; later pauses take
// 10 seconds when it was left at 0.
void ECON_FreeStar_Manager::start() {
    cycle();
    if (FreeStarInterval == 0) FreeStarInterval = 10;
}

void ECON_FreeStar_Manager::UpdateFreeStarManager() {
    ++starMeterCounter;
    cycle();
}

void ECON_FreeStar_Manager::cycle() {
    CalcuateNumberOfFreeStarsToActivate();
    DetermineWhichFreeStarsToActivate();
    startSequence(DisplayFreeStars(StarsToActicate));
}

int ECON_FreeStar_Manager::wantedStars(const std::string& frequency, int metersFilled) {
    const int column = std::clamp(metersFilled, 0, 3);
    static constexpr int kLow[4] = {2, 2, 2, 2};
    static constexpr int kMedium[4] = {4, 3, 3, 2};
    static constexpr int kHigh[4] = {5, 4, 4, 3};
    if (frequency == "Low") return kLow[column];
    if (frequency == "High") return kHigh[column];
    return kMedium[column];
}

// The wanted number less the stars lit now. Every running cycle reads this number: an
// earlier cycle still lighting stops once it has lit (or passed) as many.
void ECON_FreeStar_Manager::CalcuateNumberOfFreeStarsToActivate() {
    numberOfFreeStarsThisCycle = wantedStars(FreeStarFrequency, starMeterCounter);
    numberOfFreeStarsToDisplay = numberOfFreeStarsThisCycle - numberOfFreeStarsOnScreen;
}

// Any free spot can be drawn, the last one included; a chosen spot is reserved at once.
void ECON_FreeStar_Manager::DetermineWhichFreeStarsToActivate() {
    std::vector<int> free;
    for (int k = 1; k <= kSpots; ++k)
        if (available_[k]) free.push_back(k);
    StarsToActicate.assign(kSpots, 0);
    for (int index = 0; index < numberOfFreeStarsToDisplay && !free.empty(); ++index) {
        int r = world().random().range(0, int(free.size()));
        int k = free[size_t(r)];
        StarsToActicate[size_t(index)] = k;
        free.erase(free.begin() + r);
        available_[k] = false;
        ++numberOfFreeStarsReserved;
    }
}

// Lights this cycle's own chosen spots, one per interval, while its place in the list is
// below the latest cycle's number. An entry that was never chosen (0) lights nothing and
// counts nothing; the spots left when the cycle stops early are free again.
Sequence ECON_FreeStar_Manager::DisplayFreeStars(std::vector<int> starIndexes) {
    size_t i = 0;
    for (; i < starIndexes.size() && int(i) < numberOfFreeStarsToDisplay; ++i) {
        co_await waitSeconds(FreeStarInterval);
        const int k = starIndexes[i];
        if (k < 1 || k > kSpots) continue;
        releaseReservation(k);
        if (ECON_StarObject* s = spot(k)) {
            available_[k] = false;
            s->ActivateStar();
            ++numberOfFreeStarsOnScreen;
        }
    }
    for (; i < starIndexes.size(); ++i)
        if (starIndexes[i] >= 1 && starIndexes[i] <= kSpots) releaseReservation(starIndexes[i]);
}

// A chosen spot is no longer held for its cycle: free again until something lights it.
void ECON_FreeStar_Manager::releaseReservation(int k) {
    numberOfFreeStarsReserved = std::max(0, numberOfFreeStarsReserved - 1);
    available_[k] = true;
}

void ECON_FreeStar_Manager::ReturnStarToStarMeter(std::string starName) {
    numberOfFreeStarsOnScreen = std::max(0, numberOfFreeStarsOnScreen - 1);
    for (int k = 1; k <= kSpots; ++k)
        if (starName == "Star_0" + std::to_string(k)) available_[k] = true;
}

void ECON_FreeStar_Manager::ActivateAllStars() {
    for (int k = 1; k <= kSpots; ++k)
        if (ECON_StarObject* s = spot(k)) s->EnableMyCollider();
}

void ECON_FreeStar_Manager::DeactivateAllStars() {
    for (int k = 1; k <= kSpots; ++k)
        if (ECON_StarObject* s = spot(k)) s->DisableMyCollider();
}

} // namespace paw
