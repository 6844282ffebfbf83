/*
 * Follows bottles between places and hands by listening to the unit movements. Each event reaches
 * onUnitEvent(), which checks the move against the travel and the low hands, then lets pick() or
 * place() shift a bottle. Both go through removeBottle() and putBottle(), which pass head
 * positions on to the liquid model, if there is one, so a bottle on a head is stored there and not
 * in the gantry's own map. Rule breaches are reported to the simulator and do not stop the move.
 */
#include "sim/GantryModel.h"

#include "sim/PlcSimulator.h"

#include <cmath>
#include <stdexcept>

namespace qv {

namespace {
constexpr int kY = 3, kX = 4;
}  // namespace

// The listener keeps a bare pointer to this object, so the gantry must live for as long as the
// units send events.
GantryModel::GantryModel(PlcSimulator& sim, std::shared_ptr<UnitModel> units, std::shared_ptr<LiquidModel> liquid)
    : sim_(sim), units_(std::move(units)), liquid_(std::move(liquid)) {
    units_->onEvent([this](const UnitModel::Event& e) { onUnitEvent(e); });
}

void GantryModel::setPlace(int p, double x, double y) { places_.at(size_t(p)) = std::make_pair(x, y); }

void GantryModel::setHandUnits(int hand1, int hand2) {
    handUnit_[1] = hand1;
    handUnit_[2] = hand2;
}

// Overwrites whatever stands at the position; place() checks for an occupied one beforehand.
// Position 181 becomes head 1 of the liquid model.
void GantryModel::putBottle(int p, SimBottle b) {
    if (p < 1 || p > kPositions) throw std::out_of_range("gantry position");
    if (isHead(p) && liquid_) {
        liquid_->placeBottle(p - kRackPlaces, b);
        return;
    }
    bottles_[size_t(p)] = b;
}

std::optional<SimBottle> GantryModel::removeBottle(int p) {
    if (p < 1 || p > kPositions) throw std::out_of_range("gantry position");
    if (isHead(p) && liquid_) return liquid_->takeBottle(p - kRackPlaces);
    auto b = bottles_[size_t(p)];
    bottles_[size_t(p)].reset();
    return b;
}

// Gives 0 for a position out of range, where putBottle() and removeBottle() throw.
int GantryModel::bottleAt(int p) const {
    if (p < 1 || p > kPositions) return 0;
    if (isHead(p) && liquid_) {
        const SimBottle* b = liquid_->bottleOn(p - kRackPlaces);
        return b ? b->number : 0;
    }
    return bottles_[size_t(p)] ? bottles_[size_t(p)]->number : 0;
}

int GantryModel::bottleInHand(int hand) const { return hands_.at(size_t(hand)) ? hands_[size_t(hand)]->number : 0; }

// Hands are searched before places. The number must not be 0, because an empty hand or place also
// reads as 0.
int GantryModel::whereIs(int bottle) const {
    for (int h = 1; h <= kHands; ++h)
        if (bottleInHand(h) == bottle) return -h;
    for (int p = 1; p <= kPositions; ++p)
        if (bottleAt(p) == bottle) return p;
    return 0;
}

double GantryModel::handX(int hand) const { return units_->count(kX) + (hand == 2 ? secondHandOffset_ : 0.0); }
double GantryModel::handY() const { return units_->count(kY); }

// The first match in position order wins, and places without coordinates are skipped. X and Y are
// tested separately, limits included: with a tolerance of 5, a place at (1000, 2000) matches a
// hand at (1004, 1995) but not one at (1006, 2000).
int GantryModel::positionUnder(int hand) const {
    const double x = handX(hand), y = handY();
    for (int p = 1; p <= kPositions; ++p) {
        const auto& at = places_[size_t(p)];
        if (at && std::fabs(at->first - x) <= tolerance_ && std::fabs(at->second - y) <= tolerance_) return p;
    }
    return 0;
}

bool GantryModel::handLow(int hand) const { return !units_->handUp(handUnit_.at(size_t(hand))); }

void GantryModel::violation(const QString& what) { sim_.reportViolation(QStringLiteral("gantry: ") + what); }

void GantryModel::onUnitEvent(const UnitModel::Event& e) {
    const int u = e.unit;
    if (e.kind == UnitModel::Event::Kind::Started) {
        // Where the move would end, in counts.
        const double from = units_->count(u);
        // Direction 1 counts up and any other counts down. From 900, a move of 200 ends at 1100,
        // which is reported for a travel of 1000 with tolerance 5.
        const double to = from + (e.direction == 1 ? e.distance : -e.distance);
        if (travel_[size_t(u)] > 0 && to > travel_[size_t(u)] + tolerance_)
            violation(QStringLiteral("unit %1 sent to %2, beyond its travel %3").arg(u).arg(to).arg(travel_[size_t(u)]));

        if (u == kX || u == kY) {
            for (int h = 1; h <= kHands; ++h) {
                if (!handLow(h)) continue;
                // Only Y may move under a low hand, and only by the approach distance; the
                // direction of the slide does not matter.
                const bool slide = u == kY && std::fabs(e.distance - approach_) <= tolerance_;
                if (!slide)
                    violation(QStringLiteral("unit %1 moves %2 steps while hand %3 is low at X %4 Y %5")
                                  .arg(u)
                                  .arg(e.distance)
                                  .arg(h)
                                  .arg(handX(h))
                                  .arg(handY()));
            }
        }
        // An empty hand rising at a place takes the bottle there.
        if (e.direction == 2) {
            // Done at the start of the move, while the hand still counts as low; at the end it
            // would be up and fail the test. Both hands are tried, since they may share one unit.
            for (int h = 1; h <= kHands; ++h) {
                if (handUnit_[size_t(h)] != u || !handLow(h) || hands_[size_t(h)]) continue;
                if (const int p = positionUnder(h)) pick(h, p);
            }
        }
        return;
    }
    // A hand that came down at a place sets its bottle there.
    if (e.direction == 1) {
        // Reached for events other than Started, when the hand has its new height. A descent that
        // leaves the hand still up sets nothing down.
        for (int h = 1; h <= kHands; ++h) {
            if (handUnit_[size_t(h)] != u || !handLow(h) || !hands_[size_t(h)]) continue;
            if (const int p = positionUnder(h)) place(h, p);
        }
    }
}

void GantryModel::pick(int hand, int p) {
    std::optional<SimBottle> b = removeBottle(p);
    if (!b) {
        violation(QStringLiteral("hand %1 picks at position %2, which is empty").arg(hand).arg(p));
        return;
    }
    transfers_.push_back({Transfer::Kind::Pick, hand, p, b->number});
    hands_[size_t(hand)] = *b;
}

void GantryModel::place(int hand, int p) {
    // The bottle stays in the hand when the place is taken, so no bottle is lost from the map.
    if (bottleAt(p) != 0) {
        violation(QStringLiteral("hand %1 sets bottle %2 on position %3, which holds bottle %4")
                      .arg(hand)
                      .arg(hands_[size_t(hand)]->number)
                      .arg(p)
                      .arg(bottleAt(p)));
        return;
    }
    // The record and the copy into the map both read the hand, so it is emptied last.
    transfers_.push_back({Transfer::Kind::Place, hand, p, hands_[size_t(hand)]->number});
    putBottle(p, *hands_[size_t(hand)]);
    hands_[size_t(hand)].reset();
}

}  // namespace qv
