// The teach screen's motion: unit buttons, jogging, homing, position and
// coordinate picks, pick/place loading and the single gantry steps.
#include "setup/QV09G.h"

#include "platform/Values.h"
#include "setup/GridGenerator.h"
#include "editing/SetupLog.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <cmath>

namespace qv {

namespace {


// Single gantry steps: label, start step, stop step.
struct SingleStep {
    int label;
    float start, stop;
};
// Labels stand in threes, in the X, Y, Z order in which loadPickPlace fills its own captions. X
// and Y share one pair of steps and Z takes the next: labels 19 and 20 run from 5 to 6, label 21
// from 6 to 7.
constexpr SingleStep kSingleSteps[] = {{19, 5, 6},   {20, 5, 6},   {21, 6, 7},   {22, 20, 21}, {23, 20, 21}, {24, 21, 22},
                                       {25, 10, 11}, {26, 10, 11}, {27, 11, 12}, {28, 26, 27}, {29, 26, 27}, {30, 27, 28}};

}  // namespace

// The cast lets this const method use the tables' accessor. The value is returned as a copy, so
// code that has to change a cell calls tables.unitCell itself.
float QV09G::unitCell(int u, int k) const { return const_cast<MachineTables&>(tables).unitCell(u, k); }

// Both cells must be at 0 or below; either one above 0 makes the unit count as occupied.
bool QV09G::unitIdle(int u) const { return unitCell(u, unit::kState) <= 0 && unitCell(u, unit::kBusy) <= 0; }

// Which PLC state of the Z unit means raised depends on handsMode: state 0 in mode 1, state 2 in
// mode 0. In any other mode the hand never counts as raised, so unitButton will not move Y or X.
bool QV09G::handRaised() const {
    const float s = unitCell(unit::kZ, unit::kPlcState);
    return (tables.handsMode == 1 && s == 0) || (tables.handsMode == 0 && s == 2);
}

// A refusal is shown only by the flash and the log. Nothing is returned, so callers carry on as if
// the move had been accepted.
void QV09G::move(int u, int32_t target) {
    if (requestUnitMove(tables, int16_t(u), target) != 0) flashRefused(u);
}

void QV09G::flashRefused(int u) {
    qCInfo(lcSetup) << "QV09G: move of unit" << u << "refused";
    if (u < 1 || u > 6 || u > tables.unitCount) return;  // no live label shows that unit
    // showLive counts this down and keeps the label red meanwhile. The colour is also set here so
    // that the refusal shows at once, not at the next tick.
    flash_[size_t(u)] = kFlashTicks;
    if (Label* l = Label1.get(u <= 5 ? u + 4 : 16)) l->setBackColor(12);
}

// Y comes before X in the arguments, so a swapped pair compiles and drives to the wrong place. The
// call does not look at whether a transfer is already running; that is left to the caller.
void QV09G::transferMove(float y, float x, float z) {
    auto& c = tables.transferSequence;
    c[transfer::kTargetY] = y;
    c[transfer::kTargetX] = x;
    c[transfer::kHandHeight] = z;
    c[transfer::kSpare] = 0;
    c[transfer::kRetried] = 0;
    c[transfer::kStep] = 1;  // last: the controller starts on this cell
}

void QV09G::sixUnitButton(int index) {
    // A press is dropped without a flash while unit 5, unit 6 or the hands sequence is active.
    if (unitCell(5, unit::kState) > 0 || unitCell(6, unit::kState) > 0 || tables.handsState > 0) return;
    switch (index) {
    case 19:
    case 31:
        tables.handsState = 1;
        break;
    case 20:
    case 32:
        move(6, 3);
        break;
    case 34:
        move(5, wholeOf(unitCell(5, unit::kMaxTravel)));
        break;
    case 39:
        move(6, wholeOf(unitCell(6, unit::kMaxTravel)));
        break;
    default:
        break;
    }
}

void QV09G::unitButton(int index) {
    // With six units these buttons belong to sixUnitButton. They leave before the jog step is
    // cleared below, so the chosen step stays in force.
    if (tables.unitCount == 6 && (index == 19 || index == 20 || index == 31 || index == 32 || index == 34 || index == 39)) {
        sixUnitButton(index);
        return;
    }
    if (index < 23 || index > 38) return;
    // Buttons 23 to 34 drop the chosen jog step together with its highlight. Buttons 35 to 38 keep
    // it, because they read it further down.
    if (index <= 34) {
        jogStep = 0;
        for (int k = 0; k < 12; ++k) highlightStep(k, false);
    }
    // Y and X must not start while the Z unit is moving, nor any of these buttons while the hands
    // sequence runs in mode 1.
    if (!unitIdle(unit::kZ) || (tables.handsMode == 1 && tables.handsState > 0)) return;
    const bool yButton = (index >= 23 && index <= 26) || index == 35 || index == 36;
    const bool xButton = (index >= 27 && index <= 30) || index == 37 || index == 38;
    if (yButton || xButton) {
        const int u = yButton ? unit::kY : unit::kX;
        if (!unitIdle(u)) return;
        // With the hand down, a Y or X button only raises the hand; the press has to be repeated
        // once it is up. The raise runs as button 31, so with fewer than six units it also clears
        // the jog step.
        if (!handRaised()) {
            unitButton(31);
            return;
        }
        const float cur = unitCell(u, unit::kPosition), max = unitCell(u, unit::kMaxTravel);
        // Folds both axes onto one set of cases: 23..26 and 27..30 become 0..3, and the pairs 35,
        // 36 and 37, 38 become 4 and 5. Button 38 gives 38 - 37 + 4 = 5.
        const int k = yButton ? (index <= 26 ? index - 23 : index - 35 + 4) : (index <= 30 ? index - 27 : index - 37 + 4);
        int32_t to = 0;
        switch (k) {
        case 0: to = 0; break;
        case 1: to = yButton ? 2000 : 600; break;
        case 2: to = wholeOf(max / 2.0); break;
        // Half the travel, and in the next case one step short of its end: a maximum of 5000 gives
        // 2500 and 4999.
        case 3: to = wholeOf(max - 1.0); break;
        default: {
            if (jogStep > 0) {
                to = jogStep;
                break;
            }
            // The back-off distance, the whole number in Text1(10).
            const auto backOff = steps(10);
            if (!backOff) return;
            // Case 4 goes down and case 5 goes up: from 3000 with 500 in the box the target is
            // 2500 or 3500. Without a usable target nothing moves.
            const auto t = target(double(cur) + (k == 4 ? -1.0 : 1.0) * double(*backOff), 10);
            if (!t) return;
            to = *t;
            break;
        }
        }
        move(u, to);
        return;
    }
    // The hand Z, 31..34.
    switch (index) {
    case 31:
        // In mode 1 the hand is raised by starting the hands sequence; in the other modes the Z
        // unit is sent to 0 directly.
        if (tables.handsMode == 1)
            tables.handsState = 1;
        else
            move(unit::kZ, 0);
        break;
    case 32:
        // Before the move is requested, the height from box 12 is put into both the position and
        // the target cell, so the live label counts from that height. If box 12 gives no value,
        // the button ends here with no cell written and no move.
        if (tables.handsMode >= 1 && unitCell(unit::kZ, unit::kPlcState) == 0) {
            const auto h = steps(12);
            if (!h) return;
            tables.unitCell(unit::kZ, unit::kPosition) = float(*h);
            tables.unitCell(unit::kZ, unit::kTarget) = float(*h);
        }
        move(unit::kZ, 1);
        break;
    case 33:
        if (const auto h = steps(12)) move(unit::kZ, *h);
        break;
    case 34:
        move(unit::kZ, wholeOf(double(unitCell(unit::kZ, unit::kMaxTravel)) - 1.0));
        break;
    default:
        break;
    }
}

// Moves the unit chosen with Label6 by the step chosen with Label5, up or down by sign. The range
// check on jogUnit matters because it indexes the unit cells directly.
void QV09G::jog(int sign) {
    const int u = jogUnit;
    if (u < 1 || u > 6) return;
    const int32_t target = wholeOf(double(unitCell(u, unit::kPosition)) + sign * jogStep);
    // Targets from 1 up to the maximum travel are requested as moves: position 800, step 100 and
    // sign -1 give 700. One beyond the travel only flashes.
    if (target >= 1) {
        if (target <= unitCell(u, unit::kMaxTravel))
            move(u, target);
        else
            flashRefused(u);  // beyond the unit's travel
        return;
    }
    // At 0 or below no move is requested. Unless the PLC state is 0, the result goes straight into
    // the position cell and the target cell becomes 0: position 50 less step 100 stores -50.
    if (unitCell(u, unit::kPlcState) == 0) return;
    tables.unitCell(u, unit::kPosition) = float(target);
    tables.unitCell(u, unit::kTarget) = 0;
}

void QV09G::home(int index) {
    // Teach mode ends on every call, even when the index matches no case or the move is refused.
    tables.teachMode = 0;
    const float travel = tables.gantrySequence[gantry::kTravelHeight];
    switch (index) {
    case 3:
        if (tables.transferSequence[transfer::kStep] > 0) return;
        transferMove(0, 0, travel);
        return;
    case 4:
    case 5:
        // Buttons 4 and 5 home units 1 and 2 directly, without the transfer sequence and its
        // travel height.
        move(index - 3, 0);
        return;
    case 6:
        // Homes Y alone by giving the present X as the X target. Button 7 does the reverse with
        // the present Y.
        transferMove(0, unitCell(unit::kX, unit::kPosition), travel);
        return;
    case 7:
        transferMove(unitCell(unit::kY, unit::kPosition), 0, travel);
        return;
    case 8:
        if (tables.handsMode == 1)
            tables.handsState = 1;
        else
            move(unit::kZ, 0);
        return;
    default:
        return;
    }
}

// Steps the number in the selected coordinate box and sends the matching unit there. The sum
// starts from the box, not from the unit's live position: 1500 in the box and a step of 100 give
// 1600 wherever the unit stands.
void QV09G::stepCoordinate(int sign) {
    if (selectedCoordinate <= 0 || testRuns()) return;
    const int box = selectedCoordinate;
    const auto now = steps(box);
    if (!now) return;
    const auto to = target(double(*now) + sign * jogStep, box);
    if (!to) return;
    const int32_t v = *to;
    // The box is rewritten before the move is requested, so it keeps the new number even if the
    // move is refused.
    Text1[box].setText(numberText(double(v), "####0"));
    // Box 20 is X and box 21 is Y; the remaining boxes, 22 and 23, are both heights of the Z unit.
    const int u = box == 20 ? unit::kX : box == 21 ? unit::kY : unit::kZ;
    move(u, v);
}

void QV09G::pickCoordinate(int index) {
    for (int k = 20; k <= 23; ++k) Label2[k].setBackColor(7);
    Label2[index].setBackColor(14);
    selectedCoordinate = int16_t(index);
    // The pick itself always counts for stepCoordinate. Only the move depends on the switch and on
    // the transfer sequence being at rest.
    if (tables.transferSequence[transfer::kStep] > 0 || moveOnPick != 1) return;
    if (index >= 22) {
        const auto v = steps(index);
        if (!v) return;
        move(unit::kZ, *v);
    } else {
        std::array<int32_t, 4> c{};  // Y, X, Zg, Zs
        // Same order as the array above, so Y comes from box 21 and X from box 20. All four are
        // read before anything moves, so one bad box prevents a partial move.
        const int boxes[] = {21, 20, 24, 14};
        for (size_t k = 0; k < c.size(); ++k) {
            const auto v = steps(boxes[k]);
            if (!v) return;
            c[k] = *v;
        }
        const auto [y, x, zg, zs] = c;
        const float z = unitCell(unit::kZ, unit::kPosition);
        // Y and X move on their own only while Z stands above Zg and below Zs - Zg. With Zg 200
        // and Zs 1000, a Z of 500 moves them directly, while 150 or 800 goes through the transfer
        // sequence. The negated comparison sends a Z that is not a number there too.
        if (!(z > float(zg)) || double(z) >= double(zs) - double(zg)) {
            transferMove(float(y), float(x), float(zg));
        } else {
            move(unit::kY, y);
            move(unit::kX, x);
        }
    }
    // The switch is good for one move. A pick that ended early, on a box without a value, leaves
    // it on for the next try.
    moveOnPick = 0;
    Label2[24].setBackColor(8);
}

// Tries out the value of one box on the machine. Labels 14 and 15 treat it as a distance from the
// present position, the others as a height to go to.
void QV09G::trialMove(int index) {
    // The box each label tries out.
    int box = 0;
    switch (index) {
    case 14: box = 10; break;
    case 15: box = 11; break;
    case 17: box = 12; break;
    case 18: box = 13; break;
    case 25: box = 14; break;
    case 27: box = 24; break;
    default: return;
    }
    const auto v = steps(box);
    if (!v) return;
    switch (index) {
    case 14:
    case 15: {
        const int u = index == 14 ? unit::kY : unit::kX;
        // The sign is dropped, so the trial always goes upwards: position 1200 with -300 in the
        // box gives 1500.
        if (const auto t = target(double(unitCell(u, unit::kPosition)) + std::abs(double(*v)), box)) move(u, *t);
        break;
    }
    case 17:
        move(unit::kZ, *v);
        // With six units both hands are sent to the height in box 12, while the height in box 14
        // goes to the second hand alone.
        if (tables.unitCount == 6) move(unit::kZ2, *v);
        break;
    case 25:
        move(tables.unitCount == 6 ? unit::kZ2 : unit::kZ, *v);
        break;
    default:
        move(unit::kZ, *v);
        break;
    }
}

// Copies the selected position into the gantry sequence as source (15), first destination (16) or
// second destination (18). It is refused while a test or the gantry runs, since the sequence cells
// would change under it.
void QV09G::loadPickPlace(int index) {
    if (testRuns() || gantryRuns() || selectedPosition < 1 || selectedPosition > 180) return;
    const int p = selectedPosition;
    const int first = index == 15 ? 19 : index == 16 ? 22 : 28;
    const int cell = index == 15 ? gantry::kFirstSourceX : index == 16 ? gantry::kFirstDestinationX : gantry::kSecondDestinationX;
    // The second destination takes the position's other height field; source and first destination
    // share the first one.
    const int zField = index == 18 ? settings::kPosZ2 : settings::kPosZ1;
    const double read[3] = {positionValue(settings::positionRecord(p, settings::kPosX)),
                            positionValue(settings::positionRecord(p, settings::kPosY)),
                            positionValue(settings::positionRecord(p, zField))};
    Label1[index].setCaption(numberText(double(p), "###0"));
    for (int k = 0; k < 3; ++k) {
        // What is shown is what the sequence gets: a value of 0 or below shows empty and goes as 0.
        const int32_t v = read[k] > 0 ? wholeOf(read[k]) : 0;
        Label1[first + k].setCaption(v > 0 ? numberText(double(v), "#####0") : QString());
        // X, Y and Z go into three neighbouring cells, so the order of the reads above must match
        // the order of the cells.
        tables.gantrySequence[cell + k] = float(v);
    }
}

void QV09G::singleStep(int index) {
    if (testRuns() || gantryRuns()) return;
    for (const SingleStep& s : kSingleSteps) {
        if (s.label != index) continue;
        // Cleared before the start cell is written, so the step runs without that mode. Label 24,
        // for example, then gets end code 22 and start step 21.
        tables.targetZMode = 0;
        tables.gantrySequence[gantry::kEndCode] = s.stop;
        tables.gantrySequence[gantry::kStep] = s.start;  // last: the controller starts on this cell
        return;
    }
}

void QV09G::columnPreview(int index) {
    int n = wholeOf(valueOf(Label2[43].caption()));
    // A caption that reads as 0 opens the preview at position 1. After that label 43 goes back by
    // ten and label 44 forward: 11 leads to 1 or to 21, and going back from 1 gives -9, which is
    // held at 1.
    if (n == 0)
        n = 1;
    else
        n += index == 43 ? -10 : 10;
    if (n < 1) n = 1;
    // The preview reads the rack places only, whatever the count says.
    const int limit = bottleCount > 180 ? 180 : bottleCount;
    // At the limit the preview stays as it was. With 180 positions the last start is 171, paired
    // with 179; the next press would give 181 and is ignored.
    if (n >= limit) return;
    Label2[43].setCaption(numberText(double(n), "##0"));
    Label2[44].setCaption(numberText(double(n + 8), "##0"));
    Text1[32].setText(numberText(positionValue(settings::positionRecord(n, settings::kPosX)), "####0"));
    Text1[33].setText(numberText(positionValue(settings::positionRecord(n, settings::kPosY)), "####0"));
    Text1[34].setText(numberText(positionValue(settings::positionRecord(n + 8, settings::kPosX)), "####0"));
    Text1[35].setText(numberText(positionValue(settings::positionRecord(n + 8, settings::kPosY)), "####0"));
}

void QV09G::highlightStep(int k, bool on) {
    Label5[k].setBackColor(on ? 14 : 0);
    Label5[k].setForeColor(on ? 0 : 15);
}

// Flips a 0/1 switch and recolours its label in the same call, so the two cannot drift apart: 12
// for on, 8 for off.
void QV09G::toggle(int16_t& value, int label) {
    value = int16_t(value + 1);
    if (value >= 2) value = 0;
    Label2[label].setBackColor(value == 1 ? 12 : 8);
}

// Labels.

void QV09G::Label1_Click(int index) {
    if (index == 15 || index == 16 || index == 18) {
        loadPickPlace(index);
    } else if (index >= 19 && index <= 30) {
        singleStep(index);
        if (index == 26) setHeight(kTallFormHeight);
    } else if (index == 31 || index == 32 || index == 56) {
        tables.targetZMode = 0;
    } else if (index == 49) {
        toggleTest(kShortCycle, Label1[49]);
    } else if (index >= 57 && index <= 59) {
        // Labels 57 to 59 map onto three consecutive test switches from kLeaveOutY, so those
        // constants must stay next to each other and in this order.
        toggleTest(kLeaveOutY + index - 57, Label1[index]);
    }
}

void QV09G::Label2_Click(int index) {
    // During a test only these labels answer. Labels 0 and 1 have to be among them, because they
    // lead to startZCycleOrStop.
    if (testRuns() && index != 0 && index != 1 && index != 2 && index != 4 && index != 5 && index != 19 && index != 45)
        return;
    switch (index) {
    case 0:
    case 1:
        startZCycleOrStop();
        break;
    case 4:
    case 5:
        // Labels 4 and 5 stand for turntables 1 and 2.
        toggleTurntable(index - 3);
        break;
    case 45:
        toggleTest(kCountingOff, Label2[45]);
        break;
    case 2:
    case 16:
        unlockByLabel();
        break;
    case 14:
    case 15:
    case 17:
    case 18:
    case 25:
    case 27:
        trialMove(index);
        break;
    case 19:
        open(QStringLiteral("XXYYZZ"));
        break;
    case 20:
    case 21:
    case 22:
    case 23:
        pickCoordinate(index);
        break;
    case 24:
        toggle(moveOnPick, 24);
        break;
    case 26:
        toggle(goOnPick, 26);
        tables.teachMode = 0;
        break;
    case 40:
        toggle(useSecondHand, 40);
        break;
    case 30:
        Text1[0].setText(numberText(positionValue(settings::positionRecord(1, settings::kPosX)), "####0"));
        Text1[1].setText(numberText(positionValue(settings::positionRecord(1, settings::kPosY)), "####0"));
        break;
    case 34:
        tables.plcTripleRequests[triple::kFirst] = 3;
        tables.plcTripleRequests[triple::kFirst + 1] = 1;
        tables.plcTripleRequests[triple::kFirst + 2] = 0.5f;
        break;
    case 35:
        tables.plcTripleRequests[triple::kSecond] = 3;
        tables.plcTripleRequests[triple::kSecond + 1] = 1;
        tables.plcTripleRequests[triple::kSecond + 2] = 0.5f;
        break;
    case 43:
    case 44:
        columnPreview(index);
        break;
    default:
        break;
    }
}

void QV09G::Label3_Click(int index) {
    if (index < 0 || index > 185) return;
    // Only the 180 rack places depend on the bottle count; indexes 180 to 185 can be picked
    // whatever it says.
    if (index <= 179 && !rackPlacePresent(bottleCount, index + 1)) return;
    const int p = index + 1;
    loadingValues = 1;
    Label3.forEach([](Label& l) { l.setBackColor(0); });
    Label3[index].setBackColor(9);
    selectedPosition = int16_t(p);
    // Boxes 20 to 23 take four consecutive fields starting at kPosX, so their order follows the
    // record layout.
    for (int k = 0; k < 4; ++k)
        Text1[20 + k].setText(numberText(positionValue(settings::positionRecord(p, settings::kPosX + k)), "#####0"));
    loadingValues = 0;
    pickedSinceLoad = true;
    // The selection is complete at this point. The move below is an extra, and any box without a
    // value ends it without undoing the pick.
    if (goOnPick != 1 || testRuns()) return;
    const auto y = steps(21);
    if (!y) return;
    const auto x0 = steps(20);
    if (!x0) return;
    const auto zg = steps(24);
    if (!zg) return;
    double x = *x0, z = *zg;
    // The second hand is used on request and for every tenth position. With X 1000, offset -150,
    // Zs 900 and Zg 200, X becomes 1150, as the offset's sign is dropped, and the height 900 - 200
    // = 700.
    if (useSecondHand == 1 || p % 10 == 0) {
        const auto offset = steps(11);
        if (!offset) return;
        const auto zs = steps(14);
        if (!zs) return;
        x += std::abs(double(*offset));
        z = double(*zs) - double(*zg);
    }
    transferMove(float(*y), float(x), float(z));
}

void QV09G::Label5_Click(int index) {
    if (index < 0 || index >= 12) return;
    jogStep = int16_t(kJogSteps[index]);
    // Step and highlight are set together, so exactly one label is lit for the step that jog and
    // stepCoordinate will use.
    for (int k = 0; k < 12; ++k) highlightStep(k, k == index);
    pickCycles(kJogSteps[index]);
}

void QV09G::Label6_Click(int index) {
    if (index < 0 || index >= 6) return;
    // Labels count from 0 and units from 1, so label 0 selects unit 1.
    jogUnit = int16_t(index + 1);
    for (int k = 0; k < 6; ++k) Label6[k].setBackColor(k == index ? 14 : 7);
}

}  // namespace qv
