/*
 * Runs the play loop shared by the trick games. OnTimer acts on the game state: bidding turns
 * until every seat has bid, then play turns until every seat has played. Then TrickOver scores the
 * trick and holds it on the table in HoldB. When that hold runs out, GatherTrick clears the table
 * and either scores the hand or lets the winner lead. Clicks go through OnLButtonDown, which
 * passes a hand click through HumanCardClicked and the trick referee before PlayCard. Layout
 * places trick spots and labels by seat count, and PaintTable draws them, with MoveUserLabel
 * keeping the user's label above the hand.
 */
#include "TrickGame.h"

#include <sstream>

#include "CardImages.h"
#include "GameSteps.h"

namespace {

// Where a seat sits: seat 0 at the bottom, then clockwise.
enum TablePlace { kBottom, kLeft, kTop, kRight };

// With two seats, seat 1 sits opposite at the top. Otherwise the seat number is the place, so seat
// 2 of three is at the top. Layout only asks for seats below four, so the wrap of seat % 4 never
// comes into play there.
TablePlace PlaceOf(std::uint32_t seat, std::uint32_t seats) {
  if (seats == 2) return seat == 0 ? kBottom : kTop;
  return static_cast<TablePlace>(seat % 4);
}

// Turns a position and size into the right and bottom form that RECT uses; for example (10, 40,
// 72, 96) gives right 82 and bottom 136.
RECT CardRectAt(long left, long top, long width, long height) { return RECT{left, top, left + width, top + height}; }

const char kNotAllowed[] = "That card is not allowed at this time.";

}  // namespace

// Formats the card through its stream operator, so the text is whatever that operator writes.
std::string CardText(const Card& card) {
  std::ostringstream out;
  out << card;
  return out.str();
}

TrickGame::TrickGame(HWND window, const std::string& title, UINT rulesId, std::uint32_t seats,
                     std::uint32_t cardsPerHand, std::uint32_t handsPerGame, std::uint32_t humanSeat, RandomSource& rng)
    : CardGame(window, seats, cardsPerHand, handsPerGame, humanSeat, rng), title(title), rulesId(rulesId) {}

TrickGame::~TrickGame() = default;

bool TrickGame::ShowRules(HWND textBox) { return ShowRulesText(window, rulesId, textBox); }

void TrickGame::ShowHandNumber() {
  statusLines[0] = "Hand " + std::to_string(handsPlayed + 1) + " of " + std::to_string(handsPerGame);
}

void TrickGame::TurnUpTrump(Card* card) {
  trumpCard = card;
  if (card) {
    card->faceUp = true;
    tricks.SetTrumpFromCard(*card);
  } else {
    tricks.ClearTrump();
  }
}

void TrickGame::TurnHumanCardsUp() {
  // Every use of a seat number to index seatList in this file is taken modulo 4, which keeps the
  // index within the four seat records.
  for (Card* card : seatList[humanSeat % 4].cards) card->faceUp = true;
}

void TrickGame::ResetTricks() {
  for (std::uint32_t s = 0; s < 4; ++s) {
    tricksWon[s] = 0;
    tableCards[s] = nullptr;
  }
}

void TrickGame::SetCurrentSeat(std::uint32_t seat) {
  // The base call runs first so that current already names the new seat when the prompt is built.
  CardGame::SetCurrentSeat(seat);
  const std::string who = current == humanSeat ? "your" : seatList[current % 4].name + "'s";
  const std::int32_t state = GetState();
  if (state == Bidding) {
    statusLines[1] = "It is " + who + " turn to bid.";
  } else if (state == Playing) {
    if (!tricks.ledCard) {
      if (separatePlayPrompt) statusLines[2].clear();
      statusLines[1] = "It is " + who + " turn to lead a card.";
    } else {
      statusLines[separatePlayPrompt ? 2 : 1] = "It is " + who + " turn to play a card.";
    }
  }
}

void TrickGame::PlayCard(std::uint32_t seat, Card* card) {
  // Seats outside the game, or beyond the four table slots, are ignored, because tableCards and
  // trickRects each hold four entries.
  if (!card || seat >= seats || seat >= 4) return;
  // A playedCount of zero means this card leads the trick, so only the lead card is announced.
  if (showLeadLine && tricks.playedCount == 0) statusLines[1] = "Lead: " + CardText(*card);
  card->selected = false;
  card->faceUp = true;
  PlayBeep();
  seatList[seat].playedCard = card;
  tricks.Play(card, static_cast<std::int32_t>(seat));
  // The card is recorded with the referee first and only then removed from the hand. Removing it
  // can change the hand's bounds, so MoveUserLabel follows.
  seatList[seat].RemoveCard(card);
  MoveUserLabel();
  tableCards[seat] = card;
  InvalidateStatus();
  // Only this seat's trick spot is repainted, not the whole table.
  if (window) InvalidateRect(window, &trickRects[seat], FALSE);
}

bool TrickGame::HoldRunsOut() { return ::HoldRunsOut(*this); }

void TrickGame::OnTimer() {
  // The switch acts on the state that CommonTick returns for this tick.
  switch (CommonTick(*this, title, false)) {
    case Bidding:
      if (AllSeatsHaveBid()) {
        EndBidding();
      } else {
        BidTurn();
        // AskHumanBid is called only if bidding is still under way after BidTurn, the turn has
        // reached the human and the human has no bid yet.
        if (GetState() == Bidding && current == humanSeat && seatList[current % 4].bid.kind == kNoBid) AskHumanBid();
      }
      break;
    case Playing:
      if (AllSeatsHavePlayed())
        TrickOver();
      else
        PlayTurn();
      break;
    case HoldA:
      // Both holds wait for HoldRunsOut to find the countdown spent. Then HoldA starts play and
      // HoldB gathers the trick.
      if (HoldRunsOut()) EndBiddingHold();
      break;
    case HoldB:
      if (HoldRunsOut()) GatherTrick();
      break;
    default:
      break;
  }
}

void TrickGame::TrickOver() {
  if (separatePlayPrompt) statusLines[2].clear();
  statusLines[1] = "This trick is over.";
  SetState(HoldB);
  // The trick is scored at once, but its cards stay on the table for kTrickHoldTicks ticks. A
  // winner outside 0..3 means no winner was recorded, and no trick is counted.
  const std::int32_t winner = tricks.winningSeat;
  if (winner >= 0 && winner < 4) ScoreTrick(winner);
  handOverCountdown = kTrickHoldTicks;
  InvalidateStatus();
}

void TrickGame::ScoreTrick(std::int32_t winner) { ++tricksWon[winner]; }

void TrickGame::ClearTrickCards() {
  for (std::uint32_t s = 0; s < 4; ++s) {
    if (s < seatList.size()) seatList[s].playedCard = nullptr;
    tableCards[s] = nullptr;
    if (window && s < seats) InvalidateRect(window, &trickRects[s], FALSE);
  }
}

void TrickGame::GatherTrick() {
  // The winner is read before ClearTrickCards and the overridable TrickGathered run, so the next
  // lead comes from the trick just held.
  const std::int32_t winner = tricks.winningSeat;
  ClearTrickCards();
  TrickGathered(winner);
  // By default a hand ends when seat 0 has no cards left. HandOver then waits kHandHoldTicks
  // ticks.
  if (HandIsOver()) {
    ScoreHand();
    statusLines[1] = "This hand is over.";
    handOverCountdown = kHandHoldTicks;
    SetState(HandOver);
  } else {
    StartNextTrick(winner);
  }
  MoveUserLabel();
  InvalidateStatus();
}

void TrickGame::StartNextTrick(std::int32_t winner) {
  SetState(Playing);
  tricks.NewTrick();
  // A winner outside the seat range leaves the current seat to lead.
  SetCurrentSeat(winner >= 0 && static_cast<std::uint32_t>(winner) < seats ? static_cast<std::uint32_t>(winner)
                                                                              : current);
}

void TrickGame::TrickGathered(std::int32_t) {}

bool TrickGame::HandIsOver() { return seatList[0].cards.empty(); }

void TrickGame::ScoreHand() {}

void TrickGame::AskHumanBid() {}

void TrickGame::BiddingClick(LPARAM) {}

void TrickGame::EndBidding() {
  statusLines[1] = "Bidding is over.";
  SetState(HoldA);
  tricks.NewTrick();
  handOverCountdown = kTrickHoldTicks;
  // The seat after the dealer leads; for example, dealer 3 of 4 seats gives seat 0.
  if (seats > 0) SetCurrentSeat((dealer + 1) % seats);
  InvalidateTable();
  InvalidateStatus();
}

void TrickGame::EndBiddingHold() {
  SetState(Playing);
  SetCurrentSeat(current);
  InvalidateTable();
  InvalidateStatus();
}

bool TrickGame::ClickEndsFinishedTrick() {
  if (GetState() != Playing || !AllSeatsHavePlayed()) return false;
  TrickOver();
  // Zeroing the countdown after TrickOver set it makes the HoldB hold run out on the next tick, so
  // the trick is gathered without the usual wait.
  handOverCountdown = 0;
  return true;
}

Card* TrickGame::HumanCardClicked(LPARAM lParam) {
  if (ClickEndsFinishedTrick() || RefuseOutOfTurn(*this, title)) return nullptr;
  SeatRecord& hand = seatList[humanSeat % 4];
  // One card a trick, one bid a round: a second click before the turn moves on does nothing.
  if (GetState() == Bidding ? hand.bid.kind != kNoBid : hand.playedCard != nullptr) return nullptr;
  return SelectInHand(LOWORD(lParam), HIWORD(lParam));
}

Card* TrickGame::SelectInHand(long x, long y) {
  SeatRecord& hand = seatList[humanSeat % 4];
  const bool raised = hand.FirstSelected() != nullptr;
  // raised records whether a card was lifted before the click. The table is repainted only when
  // that changes while the label lies over the hand, because the label's bottom depends on a
  // raised card.
  Card* card = SelectThenConfirm(hand, x, y);
  if (labelOverHand && raised != (hand.FirstSelected() != nullptr)) InvalidateTable();
  MoveUserLabel();
  return card;
}

CardRect TrickGame::UserLabelPlace() const {
  CardRect place = seatList[0].labelRect;
  if (labelOverHand) place.bottom = LabelBottomOverHand();
  return place;
}

void TrickGame::MoveUserLabel() {
  CardRect& label = seatList[0].labelRect;
  const CardRect place = UserLabelPlace();
  if (place.left == label.left && place.top == label.top && place.right == label.right &&
      place.bottom == label.bottom)
    return;
  if (window) InvalidateWindowArea(window, label);
  label = place;
  if (window) InvalidateWindowArea(window, label);
}

long TrickGame::LabelBottomOverHand() const {
  const SeatRecord& hand = seatList[0];
  // For example, a hand top of 400 with spacing 20 gives a label bottom of 370 when a card is
  // raised and 390 when none is.
  return hand.bounds.top - (hand.FirstSelected() ? hand.spacing : 0) - 10;
}

void TrickGame::OnLButtonDown(LPARAM lParam) {
  if (ClickOffersNewGame(*this, title)) return;
  switch (GetState()) {
    case Bidding:
      BiddingClick(lParam);
      break;
    case Playing:
      if (Card* card = HumanCardClicked(lParam)) {
        if (tricks.IsLegalPlay(card, seatList[humanSeat % 4])) {
          // gameInProgress is set only once the human actually plays a legal card; an illegal
          // choice shows the message and stays selected.
          gameInProgress = true;
          PlayCard(humanSeat, card);
        } else {
          ShowInfo(title, kNotAllowed);
        }
      }
      break;
    case HoldA:
    case HoldB:
    case HandOver:
      // A click during a hold or after the hand ends the wait at the next tick.
      handOverCountdown = 0;
      break;
    default:
      break;
  }
}

void TrickGame::Layout() {
  long w = 0, h = 0;
  // SizeHands supplies the card width and height. If it fails, nothing is moved.
  if (!SizeHands(*this, w, h)) return;
  const RECT& t = tableRect;
  trumpCardRect = CardRectAt(t.right - w - 10, t.top + 40, w, h);
  trumpLabelRect = RECT{trumpCardRect.left, t.top + 10, trumpCardRect.right, t.top + 30};
  seatList[0].SetPlacement(kRowCentred, t.left + (t.right - t.left) / 2, t.bottom - h - 5, 20);
  for (std::uint32_t s = 1; s < 4; ++s) seatList[s].SetPlacement(kStack, 0, 0, 20);
  const long handTop = seatList[0].bounds.top;
  // midX and midY centre one card in the table; for example, a table from 0 to 800 with card width
  // 72 gives midX = (800 - 72) / 2 = 364.
  const long midX = (t.right - t.left - w) / 2 + t.left;
  const long midY = (t.bottom - t.top - h) / 2 + t.top;
  for (std::uint32_t s = 0; s < seats && s < 4; ++s) {
    RECT& r = trickRects[s];
    switch (PlaceOf(s, seats)) {
      case kBottom:
        // The bottom trick spot sits 30 pixels above the top of the human's hand, so it depends on
        // the hand placement made just above.
        r = CardRectAt(midX, handTop - h - 30, w, h);
        seatList[s].SetLabel(0x29, t.left, t.right, t.top, LabelBottomOverHand());
        labelOverHand = true;
        break;
      case kLeft:
        r = CardRectAt(t.left + 5, midY, w, h);
        seatList[s].SetLabel(0x24, r.right + 10, t.right, r.top, r.bottom);
        break;
      case kTop:
        r = CardRectAt(midX, t.top + 5, w, h);
        seatList[s].SetLabel(0x21, t.left, t.right, r.bottom + 10, t.bottom);
        break;
      case kRight:
        r = CardRectAt(t.right - w - 5, midY, w, h);
        seatList[s].SetLabel(0x26, t.left, r.left - 10, r.top, r.bottom);
        break;
    }
  }
}

std::string TrickGame::SeatLabel(std::uint32_t seat) { return seatList[seat % 4].name; }

void TrickGame::Paint(HDC hdc) {
  // Nothing is drawn while the state is Dealing.
  if (GetState() == Dealing) return;
  PaintTable(hdc);
  CardGame::Paint(hdc);
}

void TrickGame::PaintTable(HDC hdc) {
  // The label is moved first so it is drawn in its current place rather than where the last paint
  // left it.
  MoveUserLabel();
  if (cardImages) {
    if (trumpCard) trumpCard->Draw(*cardImages, hdc, trumpCardRect.left, trumpCardRect.top, true);
    for (std::uint32_t s = 0; s < seats && s < 4; ++s)
      if (tableCards[s]) tableCards[s]->Draw(*cardImages, hdc, trickRects[s].left, trickRects[s].top, true);
  }
  if (trumpCard) PaintTableLabel(*this, hdc, "Trump", trumpLabelRect);
  for (std::uint32_t s = 0; s < seats && s < 4; ++s) PaintSeatText(*this, hdc, s, SeatLabel(s));
  // The hand comes last, its selected card raised below the player's name.
  if (cardImages) seatList[humanSeat % 4].Paint(*cardImages, hdc);
}
