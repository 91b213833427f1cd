/*
 * Plays two-handed Rubicon Bezique, with cards that can sit in a hand or in a per-seat pile of
 * declared cards. The winner of a trick may declare once before playing. Declare, with apply
 * false, is also used to test each combination, and Take, FindFor and card flags keep a card from
 * serving twice in the same kind of declaration. While the stock lasts, any held or declared card
 * may be played and both seats draw after each trick. Once the stock is empty, the declared cards
 * go back to the hands, tricks follow TrickGame's legality rules, and tens and aces earn points.
 * The computer picks its play by ranking legal cards with KeepValue, and Settle totals the game
 * after the final trick.
 */
#include "RubiconBezique.h"

#include <algorithm>

#include "CardImages.h"
#include "ChoiceList.h"
#include "GamePaint.h"
#include "GameResources.h"

namespace {

const char kTitle[] = "Rubicon Bezique";
const std::int32_t kIdValue = 33;
// Printed face ranks. PlayRank renumbers some of these for play order.
const std::int32_t kJack = 11, kQueen = 12, kKing = 13, kAce = 14, kTen = 10;

// Jack, queen and king only. Carte blanche depends on holding none of these.
bool IsCourt(const Card& card) { return card.faceRank >= kJack && card.faceRank <= kKing; }

// The play rank of a printed rank: the ten ranks between the ace and the king.
std::int32_t PlayRank(std::int32_t faceRank) {
  switch (faceRank) {
    case kTen:
      return 13;
    case kKing:
      return 12;
    case kQueen:
      return 11;
    case kJack:
      return 10;
    default:
      return faceRank;
  }
}

// The first card of the pile for a declaration: not yet taken, of the rank and suit (any
// for kSuitNone), and without the flag bits given; it is taken (selected).
Card* Take(CardPile& pile, std::int32_t faceRank, std::int32_t suit, std::uint32_t mask) {
  for (Card* c : pile.cards)
    if (!c->selected && !(c->flags & mask) && c->faceRank == faceRank && (suit == kSuitNone || c->faceSuit == suit)) {
      c->selected = true;
      return c;
    }
  return nullptr;
}

// One card a declaration needs: a printed rank, and a suit, or kSuitNone for any suit.
struct Needed {
  std::int32_t faceRank;
  std::int32_t suit;
};

}  // namespace

std::string RubiconBeziqueName() { return kTitle; }

std::int32_t RubiconBeziqueId() { return kIdValue; }

CardGame* CreateRubiconBeziqueGame(RandomSource& rng, std::uint32_t humanSeat, HWND window) {
  return new RubiconBeziqueGame(window, humanSeat, rng);
}

RubiconBeziqueGame::RubiconBeziqueGame(HWND window, std::uint32_t humanSeat, RandomSource& rng)
    : TrickGame(window, kTitle, IDT_RUBICON_RULES, 2, 9, 1, humanSeat, rng) {
  showLeadLine = false;
  // Four packs are built by adding the eight ranks four times.
  for (int pack = 0; pack < 4; ++pack)
    AddRanks(deck, {kAce, kTen, kKing, kQueen, kJack, 9, 8, 7});
  // Declared piles need the window to draw into.
  for (CardStack& p : declaredPiles) p.window = window;
}

RubiconBeziqueGame::~RubiconBeziqueGame() = default;

std::string RubiconBeziqueGame::StockText() const { return std::to_string(deck.stock.size()) + " Cards in Stock Pile"; }

void RubiconBeziqueGame::StartDeal(bool newGame, bool randomDealer, bool sortHands) {
  CardGame::StartDeal(newGame, randomDealer, sortHands);
  // Applies the play order from PlayRank. The unplayed counts are rebuilt after this so that trick
  // logic and KeepValue index by play rank.
  for (std::int32_t face : {kTen, kKing, kQueen, kJack}) deck.SetRankValue(face, PlayRank(face));
  tricks.RebuildUnplayed(deck);
  statusLines[0] = StockText();
  trump = kSuitNone;
  tricks.ClearTrump();
  trickPoints = 0;
  // A lastTrickWinner equal to seats means no one may declare.
  lastTrickWinner = seats;
  statusLines[1] = "Trump: " + SuitName(kSuitNone);
  deck.TurnAllFaceUp();
  TurnUpTrump(nullptr);
  ResetTricks();
  for (std::uint32_t s = 0; s < seats; ++s) {
    SeatRecord& hand = seatList[s];
    hand.Sort(sortMode);
    declaredPiles[s].Clear();
    wonTricks[s].Clear();
    // A hand with no court card qualifies for carte blanche. A computer seat always declares it,
    // and the user is asked.
    carteBlanche[s] = std::none_of(hand.cards.begin(), hand.cards.end(), [](const Card* c) { return IsCourt(*c); });
    if (!carteBlanche[s]) continue;
    if (hand.isComputer)
      ShowInfo(kTitle, hand.name + " declares carte blanche.");
    else if (!AskYesNo(kTitle, "Do you declare carte blanche?"))
      carteBlanche[s] = false;
    if (!carteBlanche[s]) continue;
    // Carte blanche scores 50, and the whole hand is moved face up into the declared pile.
    scores[s] += 50;
    while (Card* c = hand.FirstCard()) {
      hand.RemoveCard(c);
      declaredPiles[s].AddCard(c);
    }
    declaredPiles[s].Sort(sortMode);
  }
  SetCurrentSeat(current);
}

void RubiconBeziqueGame::SetCurrentSeat(std::uint32_t seat) {
  CardGame::SetCurrentSeat(seat);
  statusLines[2] = current == humanSeat ? "It is your turn to play a card."
                                        : "It is " + seatList[current].name + "'s turn to play a card.";
}

bool RubiconBeziqueGame::IsLegal(std::uint32_t seat, const Card* card) const {
  const CardPile& hand = seatList[seat];
  // Checks both piles, because while the stock lasts a card may be played from either the hand or
  // the declared pile.
  const bool held = std::count(hand.cards.begin(), hand.cards.end(), card) > 0;
  const bool declared =
      std::count(declaredPiles[seat].cards.begin(), declaredPiles[seat].cards.end(), card) > 0;
  if (!deck.stock.empty()) return held || declared;
  // Once the stock is empty, only hand cards count, and they must also pass the trick-following
  // rules.
  return held && tricks.IsLegalPlay(card, hand);
}

void RubiconBeziqueGame::ClearSelections(std::uint32_t seat) {
  for (Card* c : seatList[seat].cards) c->selected = false;
  for (Card* c : declaredPiles[seat].cards) c->selected = false;
  InvalidateTable();
}

// Sets fresh to false only when it falls back to a declared card that already carries the flag of
// this declaration kind. Hand cards and unflagged declared cards count as fresh.
Card* RubiconBeziqueGame::FindFor(std::uint32_t seat, std::int32_t faceRank, std::int32_t suit, std::uint32_t flag,
                                  bool freshFound, bool& fresh) {
  CardStack& declared = declaredPiles[seat];
  SeatRecord& hand = seatList[seat];
  fresh = true;
  // Once another card has already been fresh, any card will do. Declared cards are taken first.
  if (freshFound) {
    // Declared cards serve again before the hand gives up more.
    if (Card* c = Take(declared, faceRank, suit, 0)) return c;
    return Take(hand, faceRank, suit, 0);
  }
  // Otherwise it prefers an unflagged declared card, then a hand card, and only then a declared
  // card that has already served in this kind.
  if (Card* c = Take(declared, faceRank, suit, flag)) return c;
  if (Card* c = Take(hand, faceRank, suit, 0)) return c;
  fresh = false;
  return Take(declared, faceRank, suit, 0);
}

bool RubiconBeziqueGame::Declare(std::uint32_t seat, std::uint32_t declaration, std::int32_t suit, bool apply) {
  if (seat >= seats) return false;
  // Selection marks carry the choice of cards, so any earlier marks are cleared first.
  ClearSelections(seat);
  std::vector<Needed> needed;
  std::int32_t points = 0;
  std::string text;
  int beziques = 0;
  switch (declaration) {
    case kSequence:
      if (suit < 0 || suit > 3) return false;
      for (std::int32_t r : {kTen, kJack, kQueen, kKing, kAce}) needed.push_back({r, suit});
      // Sequences score 250 in trumps and 150 otherwise. Marriages score 40 in trumps and 20
      // otherwise.
      points = suit == trump ? 250 : 150;
      text = " scored " + std::to_string(points) + " points for a sequence.";
      break;
    case kMarriage:
      if (suit < 0 || suit > 3) return false;
      needed = {{kQueen, suit}, {kKing, suit}};
      points = suit == trump ? 40 : 20;
      text = " scored " + std::to_string(points) + " points for a marriage.";
      break;
    case kAces:
    case kKings:
    case kQueens:
    case kJacks: {
      static const struct {
        std::uint32_t kind;
        std::int32_t rank, points;
        const char* text;
      } fours[] = {{kAces, kAce, 100, " scored 100 points for aces."},
                   {kKings, kKing, 80, " scored 80 points for kings."},
                   {kQueens, kQueen, 60, " scored 60 points for queens."},
                   {kJacks, kJack, 40, " scored 40 points for jacks."}};
      for (const auto& f : fours)
        if (f.kind == declaration) {
          // Four of a rank in any suits, so the suit is kSuitNone.
          needed.assign(4, Needed{f.rank, kSuitNone});
          points = f.points;
          text = f.text;
        }
      break;
    }
    case kBezique:
    case kDoubleBezique:
    case kTripleBezique:
    case kQuadrupleBezique: {
      static const struct {
        std::uint32_t kind;
        int pairs;
        std::int32_t points;
        const char* text;
      } kinds[] = {{kBezique, 1, 40, " scored 40 points for a Bezique."},
                   {kDoubleBezique, 2, 400, " scored 400 points for a Double Bezique."},
                   {kTripleBezique, 3, 1500, " scored 1500 points for a Triple Bezique."},
                   {kQuadrupleBezique, 4, 4500, " scored 4500 points for a Quadruple Bezique."}};
      for (const auto& k : kinds)
        if (k.kind == declaration) {
          beziques = k.pairs;
          points = k.points;
          text = k.text;
        }
      // Each bezique level needs one more pair of the queen of spades and the jack of diamonds.
      // For example, a triple bezique needs three of each.
      for (int i = 0; i < beziques; ++i) {
        needed.push_back({kQueen, kSuitSpades});
        needed.push_back({kJack, kSuitDiamonds});
      }
      break;
    }
    default:
      return false;
  }
  bool anyFresh = false;
  bool complete = true;
  for (std::size_t i = 0; i < needed.size() && complete; ++i) {
    bool fresh = false;
    Card* c;
    if (beziques > 0) {
      // One card of the first pair must not have served in a bezique; the further pairs may have.
      const bool firstPair = i < 2;
      // Later pairs pass freshFound as true and take any card, so only the first pair decides
      // anyFresh.
      c = FindFor(seat, needed[i].faceRank, needed[i].suit, kAnyBezique, !firstPair, fresh);
      if (firstPair) anyFresh |= fresh && c;
    } else {
      // Once one fresh card is found, anyFresh lets the remaining cards come from any pile without
      // the flag check.
      c = FindFor(seat, needed[i].faceRank, needed[i].suit, declaration, anyFresh, fresh);
      anyFresh |= fresh && c;
    }
    complete = c != nullptr;
  }
  // A test run with apply false, or a failed declaration, clears the marks. It still reports
  // whether the declaration would succeed.
  if (!complete || !anyFresh || !apply) {
    ClearSelections(seat);
    return complete && anyFresh;
  }
  SeatRecord& hand = seatList[seat];
  CardStack& declared = declaredPiles[seat];
  // Iterates a copy because RemoveCard changes the hand while looping.
  for (Card* c : std::vector<Card*>(hand.cards.begin(), hand.cards.end()))
    if (c->selected) {
      hand.RemoveCard(c);
      declared.AddCard(c);
    }
  for (Card* c : declared.cards)
    if (c->selected) {
      // Records the kind on every card used, including those already declared, so the same card
      // cannot make the same declaration again.
      c->flags |= declaration;
      c->selected = false;
    }
  hand.Sort(sortMode);
  scores[seat] += points;
  statusLines[0] = hand.name + text;
  // The first marriage declared while trump is unset fixes the trump suit.
  if (declaration == kMarriage && trump == kSuitNone) {
    trump = suit;
    tricks.SetTrump(suit);
    statusLines[1] = "Trump: " + SuitName(suit);
  }
  InvalidateTable();
  InvalidateStatus();
  return true;
}

RubiconBeziqueGame::Possible RubiconBeziqueGame::PossibleDeclarations(std::uint32_t seat) {
  Possible p;
  // declarationFlags is indexed by suit * 15 + face rank. It marks cards KeepValue should keep,
  // and the two bezique cards are always marked.
  std::fill(std::begin(declarationFlags), std::end(declarationFlags), 0);
  auto flag = [&](std::int32_t rank, std::int32_t suit) { declarationFlags[suit * 15 + rank] = 1; };
  flag(kQueen, kSuitSpades);
  flag(kJack, kSuitDiamonds);
  // Each check calls Declare with apply false, so nothing moves or scores.
  if (Declare(seat, kBezique, kSuitNone, false)) p.declarations |= kAnyBezique;
  const std::pair<std::uint32_t, std::int32_t> fours[] = {{kJacks, kJack}, {kQueens, kQueen}, {kKings, kKing}, {kAces, kAce}};
  for (const auto& f : fours)
    if (Declare(seat, f.first, kSuitNone, false)) {
      p.declarations |= f.first;
      for (std::int32_t s = 0; s < 4; ++s) flag(f.second, s);
    }
  for (std::int32_t s = 0; s < 4; ++s) {
    if (Declare(seat, kMarriage, s, false)) {
      p.declarations |= kMarriage;
      p.marriageSuits |= 1u << s;
      flag(kQueen, s);
      flag(kKing, s);
    }
    if (Declare(seat, kSequence, s, false)) {
      p.declarations |= kSequence;
      p.sequenceSuits |= 1u << s;
      for (std::int32_t r : {kTen, kJack, kQueen, kKing, kAce}) flag(r, s);
    }
  }
  return p;
}

bool RubiconBeziqueGame::ComputerDeclares(std::uint32_t seat) {
  const Possible p = PossibleDeclarations(seat);
  if (p.declarations & kAnyBezique)
    for (std::uint32_t d : {kQuadrupleBezique, kTripleBezique, kDoubleBezique, kBezique})
      if (Declare(seat, d, kSuitNone)) return true;
  if (p.declarations & kSequence) {
    // Searches from suit 3 down for the highest suit with a sequence. The bit is known to be set,
    // so the loop stops.
    std::int32_t s = 3;
    while (!(p.sequenceSuits & (1u << s))) --s;
    if (s == trump && Declare(seat, kSequence, s)) return true;
    // Outside trumps the marriage is tried first. This can set trump before the sequence in that
    // suit is declared.
    if (Declare(seat, kMarriage, s) || Declare(seat, kSequence, s)) return true;
  }
  for (std::uint32_t d : {kAces, kKings, kQueens, kJacks})
    if ((p.declarations & d) && Declare(seat, d, kSuitNone)) return true;
  if (p.declarations & kMarriage) {
    // A trump marriage is preferred over marriages in other suits.
    if (trump != kSuitNone && (p.marriageSuits & (1u << trump)) && Declare(seat, kMarriage, trump)) return true;
    for (std::int32_t s = 0; s < 4; ++s)
      if ((p.marriageSuits & (1u << s)) && Declare(seat, kMarriage, s)) return true;
  }
  return false;
}

// A higher value marks a card as more ready to play. ChooseCard plays the highest.
std::int32_t RubiconBeziqueGame::KeepValue(std::uint32_t seat, const Card* card, bool possible) {
  auto held = [&](std::int32_t rank, std::int32_t suit) {
    std::int32_t n = 0;
    for (const CardPile* pile : {static_cast<const CardPile*>(&seatList[seat]), static_cast<const CardPile*>(&declaredPiles[seat])})
      for (const Card* c : pile->cards) n += c->faceRank == rank && c->faceSuit == suit;
    return n;
  };
  const bool queenOfSpades = card->faceRank == kQueen && card->faceSuit == kSuitSpades;
  const bool jackOfDiamonds = card->faceRank == kJack && card->faceSuit == kSuitDiamonds;
  if (queenOfSpades || jackOfDiamonds) {
    // The partner of a bezique card: how many are still out against how many more of its own kind are held.
    const std::int32_t rank = queenOfSpades ? kJack : kQueen, suit = queenOfSpades ? kSuitDiamonds : kSuitSpades;
    // The partner card's count still unplayed, minus the copies this seat holds itself.
    const std::int32_t out = static_cast<std::int32_t>(tricks.unplayed[PlayRank(rank)][suit]) - held(rank, suit);
    const std::int32_t others = held(card->faceRank, card->faceSuit) - 1;
    // If fewer partner cards are out than other copies of this card held, or the counts are equal
    // and this card has already served in a bezique, the value drops to 0.
    if (out < others || (out == others && (card->flags & kAnyBezique))) return 0;
  }
  // Lower ranks score higher. A 7 starts at 130 and an ace at 60.
  std::int32_t value = (20 - card->faceRank) * 10;
  if (possible) {
    // On a lead the printed rank is added. Otherwise 20 is added when the human seat is winning
    // and this card would take the trick.
    if (tricks.playedCount == 0)
      value += card->faceRank;
    else if (tricks.winningSeat == static_cast<std::int32_t>(humanSeat) && tricks.WouldWin(card))
      value += 20;
  }
  // Cards marked by PossibleDeclarations lose 30, and cards from jack upward lose 10. The value
  // never goes below 0.
  if (card->faceSuit >= 0 && card->faceSuit < 4 && declarationFlags[card->faceSuit * 15 + card->faceRank]) value -= 30;
  if (card->faceRank >= kJack) value -= 10;
  return std::max(value, 0);
}

Card* RubiconBeziqueGame::ChooseCard() {
  const std::uint32_t seat = current;
  const bool possible = PossibleDeclarations(seat).declarations != 0;
  Card* best = nullptr;
  std::int32_t bestValue = -1;
  // Declared-pile cards get a bonus of 5, so on a tie they are played before hand cards.
  const std::pair<const CardPile*, std::int32_t> piles[] = {{&declaredPiles[seat], 5}, {&seatList[seat], 0}};
  for (const auto& pile : piles) {
    PileIterator walk(*pile.first);
    // Starts each pile walk at a random card. Because only a strictly higher value replaces the
    // best, ties go to whichever card came first.
    for (Card* c = walk.FirstFromRandom(*rng); c; c = walk.Next()) {
      if (!IsLegal(seat, c)) continue;
      const std::int32_t value = KeepValue(seat, c, possible) + pile.second;
      if (value > bestValue) {
        best = c;
        bestValue = value;
      }
    }
  }
  return best;
}

void RubiconBeziqueGame::PlayTurn() {
  SeatRecord& seat = seatList[current];
  // A seat that has already played just passes the turn on.
  if (seat.playedCard) {
    AdvanceTurn();
    InvalidateStatus();
    return;
  }
  if (!seat.isComputer) return;
  Card* card;
  if (deck.stock.empty()) {
    if (tricks.playedCount > 0) {
      card = tricks.CanWin(seat, false) ? tricks.ChooseWinningCard(seat, *rng, false)
                                        : tricks.ChooseLosingCard(seat, *rng, false);
    } else {
      seat.FindLongestSuit(trump);
      card = tricks.ChooseLead(seat, *rng);
    }
  } else {
    // A computer seat declares only after winning the last trick. A successful declaration uses up
    // the right to declare.
    if (lastTrickWinner == current && ComputerDeclares(current)) lastTrickWinner = seats;
    card = ChooseCard();
    // Declare and PossibleDeclarations leave marks behind, which are cleared before the card is
    // played.
    ClearSelections(current);
  }
  PlayCard(current, card);
}

void RubiconBeziqueGame::PlayCard(std::uint32_t seat, Card* card) {
  if (!card || seat >= seats) return;
  // Tens and aces score 10 each, but only in the tricks played after the stock is empty.
  if (deck.stock.empty() && (card->faceRank == kTen || card->faceRank == kAce)) trickPoints += 10;
  // Playing a card ends the right to declare for the trick won.
  if (seat == lastTrickWinner) lastTrickWinner = seats;
  // Removes the card from the declared pile in case it was played from there, before the base play
  // handles it.
  declaredPiles[seat].RemoveCard(card);
  TrickGame::PlayCard(seat, card);
}

void RubiconBeziqueGame::OnTimer() {
  // Each timer tick uses up one delay step before any game action.
  if (computerDelay > 0) {
    --computerDelay;
    return;
  }
  switch (GetState()) {
    case Playing:
      if (AllSeatsHavePlayed())
        TrickOver();
      else
        PlayTurn();
      break;
    case HoldB:
      if (HoldRunsOut()) CollectTrick();
      break;
    case HandOver:
      if (HoldRunsOut()) {
        ClearStatusLines();
        statusLines[0] = "The game is over.";
        InvalidateStatus();
        SetState(GameOver);
      }
      break;
    case GameOver:
      EndGame(kTitle, false, true);
      break;
    default:
      break;
  }
}

void RubiconBeziqueGame::TrickOver() {
  statusLines[2] = "This trick is over.";
  SetState(HoldB);
  handOverCountdown = kTrickHoldTicks;
  const std::int32_t winner = tricks.winningSeat;
  // Trick points are only scored once the stock is empty. When the user's hand is empty the last
  // trick is done, so it gets 50 more and the game is settled.
  if (deck.stock.empty() && winner >= 0 && winner < 2) {
    scores[winner] += trickPoints;
    if (seatList[humanSeat].cards.empty()) {
      scores[winner] += 50;
      Settle();
    }
  }
  trickPoints = 0;
  InvalidateStatus();
}

void RubiconBeziqueGame::Settle() {
  if (scores[0] == scores[1]) return;
  // For example, at 1800 to 900 the winner gains 500 minus 900, reaching 1400. Because the loser
  // is under 1000, the rubicon adds 500, giving 1900. The loser ends at 0. Tied scores are left
  // unchanged.
  const std::uint32_t winner = scores[0] > scores[1] ? 0 : 1, loser = 1 - winner;
  scores[winner] += 500 - scores[loser];
  if (scores[loser] < 1000) {
    scores[winner] += 500;
    ShowInfo(kTitle, seatList[loser].name + " suffered a Rubicon");
  }
  scores[loser] = 0;
}

void RubiconBeziqueGame::DrawAfterTrick(std::uint32_t seat) {
  Card* c = deck.Draw();
  if (!c) return;
  SeatRecord& hand = seatList[seat];
  c->faceUp = true;
  hand.AddCard(c);
  // Carte blanche keeps scoring 50 for each non-court card drawn. The first court card drawn ends
  // it for good.
  if (carteBlanche[seat] && !IsCourt(*c)) {
    scores[seat] += 50;
    ShowInfo(kTitle, hand.name + " scored 50 points.");
  } else {
    carteBlanche[seat] = false;
  }
  hand.Sort(sortMode);
}

void RubiconBeziqueGame::CollectTrick() {
  const std::int32_t won = tricks.winningSeat;
  // Falls back to the current seat if no valid winner is recorded.
  const std::uint32_t winner = won >= 0 && won < 2 ? static_cast<std::uint32_t>(won) : current;
  for (std::uint32_t s = 0; s < seats; ++s) {
    if (seatList[s].playedCard) wonTricks[winner].AddCard(seatList[s].playedCard);
    seatList[s].playedCard = nullptr;
    tableCards[s] = nullptr;
    if (window) InvalidateRect(window, &trickRects[s], FALSE);
  }
  // Winning the trick gives the right to declare, which PlayCard, HumanDeclaration or
  // ComputerDeclares later uses up.
  lastTrickWinner = winner;
  if (!deck.stock.empty()) {
    // The winner draws first, then the other seat.
    DrawAfterTrick(winner);
    DrawAfterTrick(1 - winner);
    statusLines[0] = StockText();
    // The draw that empties the stock returns all declared cards to their hands.
    if (deck.stock.empty()) {
      // The declared cards go back to the hands for the last tricks.
      for (std::uint32_t s = 0; s < seats; ++s) {
        while (Card* c = declaredPiles[s].FirstCard()) {
          declaredPiles[s].RemoveCard(c);
          seatList[s].AddCard(c);
        }
        seatList[s].Sort(sortMode);
      }
    }
  }
  statusLines[3].clear();
  // An empty hand for seat 0 ends the hand. Both seats hold the same number of cards after each
  // trick.
  if (seatList[0].cards.empty()) {
    handOverCountdown = kHandHoldTicks;
    statusLines[1] = "This hand is over.";
    statusLines[2].clear();
    SetState(HandOver);
  } else {
    SetState(Playing);
    tricks.NewTrick();
    SetCurrentSeat(winner);
  }
  MoveUserLabel();
  InvalidateStatus();
}

void RubiconBeziqueGame::OnLButtonDown(LPARAM lParam) {
  const long x = LOWORD(lParam);
  const long y = HIWORD(lParam);
  switch (GetState()) {
    case Dealing:
    case Finished:
      if (AskNewGame(kTitle)) StartDeal(true, false, true);
      return;
    case HoldB:
    case HandOver:
      handOverCountdown = 0;
      return;
    case Playing:
      break;
    default:
      return;
  }
  if (ClickEndsFinishedTrick()) return;
  if (current != humanSeat) {
    ShowTurnMessage(kTitle, seatList[current].name);
    return;
  }
  SeatRecord& hand = seatList[humanSeat];
  CardStack& declared = declaredPiles[humanSeat];
  // One card a trick: a second play before the turn moves on does nothing.
  if (hand.playedCard) return;
  CardPile* pile = &hand;
  // Hand cards are checked before declared cards, and the pile that was hit is kept for toggling.
  Card* card = hand.CardAt(x, y);
  if (!card) {
    pile = &declared;
    card = declared.CardAt(x, y);
  }
  Card* selected = hand.FirstSelected();
  if (!selected) selected = declared.FirstSelected();
  // A click on a card that is already selected plays it, if it is legal. Any other click moves the
  // selection.
  if (card && card == selected) {
    if (IsLegal(humanSeat, card)) {
      gameInProgress = true;
      PlayCard(humanSeat, card);
    } else {
      ShowInfo(kTitle, "That card is not allowed at this time.");
    }
    return;
  }
  ClearSelections(humanSeat);
  if (card) pile->ToggleSelect(card);
}

void RubiconBeziqueGame::HumanDeclaration() {
  ChoiceList list;
  list.caption = "Which Combination Do You Declare?";
  const std::pair<const char*, std::uint32_t> choices[] = {
      {"None", kNothing},          {"Sequence", kSequence},           {"Marriage", kMarriage},
      {"Aces", kAces},             {"Kings", kKings},                 {"Queens", kQueens},
      {"Jacks", kJacks},           {"Bezique", kBezique},             {"Double Bezique", kDoubleBezique},
      {"Triple Bezique", kTripleBezique}, {"Quadruple Bezique", kQuadrupleBezique}};
  for (const auto& c : choices) list.Add(c.first, static_cast<std::int32_t>(c.second));
  // Each list value is a declaration code, so the answer can be passed straight to Declare.
  const std::uint32_t declaration = static_cast<std::uint32_t>(AskChoice(*this, IDD_RUBICON_CHOICE, list));
  if (declaration == kNothing) return;
  std::int32_t suit = kSuitNone;
  const bool bySuit = declaration == kSequence || declaration == kMarriage;
  const std::string kind = declaration == kSequence ? "Sequence" : "Marriage";
  if (bySuit) {
    ChoiceList suits;
    suits.caption = "Which " + kind + " Suit?";
    for (std::int32_t s = 0; s < 4; ++s) suits.Add(SuitName(s), s);
    suit = AskChoice(*this, IDD_RUBICON_CHOICE, suits);
  }
  // A successful declaration uses up the right to declare for this trick.
  if (Declare(humanSeat, declaration, suit)) {
    lastTrickWinner = seats;
    InvalidateStatus();
    return;
  }
  std::string refusal;
  if (bySuit) {
    refusal = "You do not have a " + std::string(declaration == kSequence ? "sequence" : "marriage") + " in " +
              SuitName(suit);
  } else if (declaration & kAnyBezique) {
    const char* names[] = {"a Bezique", "a Double Bezique", "a Triple Bezique", "a Quadruple Bezique"};
    const int n = declaration == kBezique ? 0 : declaration == kDoubleBezique ? 1 : declaration == kTripleBezique ? 2 : 3;
    refusal = std::string("You do not have ") + names[n];
  } else {
    const char* word = declaration == kAces ? "Aces" : declaration == kKings ? "Kings" : declaration == kQueens ? "Queens" : "Jacks";
    refusal = std::string("You do not have four ") + word;
  }
  ShowInfo(kTitle, refusal);
}

void RubiconBeziqueGame::OnRButtonDown(LPARAM) {
  // Declarations are offered by right-click only while the stock lasts, and only to the winner of
  // the last trick.
  if (GetState() != Playing || deck.stock.empty()) return;
  if (lastTrickWinner != humanSeat) {
    ShowInfo(kTitle, "You did not win the last trick.");
    return;
  }
  HumanDeclaration();
  ClearSelections(humanSeat);
}

void RubiconBeziqueGame::Layout() {
  long w = 0, h = 0;
  if (!SizeHands(*this, w, h)) return;
  const RECT& t = tableRect;
  // Splits the spare height into five equal gaps around four card rows. For example, a table 600
  // high with cards 100 high gives gaps of 40.
  const long vgap = (t.bottom - 4 * h - t.top) / 5;
  for (CardStack& p : declaredPiles) {
    p.cardWidth = w;
    p.cardHeight = h;
  }
  const long trickTop = t.top + 2 * vgap + h;
  const long middle = t.left + (t.right - t.left) / 2;
  trickRects[0] = RECT{middle + 5, trickTop, middle + 5 + w, trickTop + h};
  trickRects[1] = RECT{middle - w - 5, trickTop, middle - 5, trickTop + h};
  const long x = t.left + (t.right - t.left - w) / 2;
  // The computer hand is placed as a stack at 0,0. Its declared cards sit in a row near the top.
  seatList[1].SetPlacement(kStack, 0, 0, 20);
  seatList[0].SetPlacement(kRowCentred, x, t.bottom - vgap - h, 20);
  declaredPiles[1].SetPlacement(kRowCentred, x, t.top + vgap, 20);
  declaredPiles[0].SetPlacement(kRowCentred, x, t.bottom - 2 * (vgap + h), 20);
  seatList[0].SetLabel(0x24 | DT_END_ELLIPSIS, t.left + 10, t.right, seatList[0].anchorY, seatList[0].anchorY + h);
  seatList[1].SetLabel(0x24, t.left + 10, t.right, declaredPiles[1].anchorY, declaredPiles[1].anchorY + h);
  stockRect = RECT{t.right - w - 10, trickTop, t.right - 10, trickTop + h};
}

CardRect RubiconBeziqueGame::UserLabelPlace() const {
  // The user's label ends 10 pixels before the hand, cut with an ellipsis where it is longer.
  CardRect place = TrickGame::UserLabelPlace();
  // Ends the label 10 pixels left of the user's hand.
  place.right = seatList[0].bounds.left - 10;
  return place;
}

void RubiconBeziqueGame::Paint(HDC hdc) {
  if (GetState() == Dealing) return;
  if (cardImages) {
    // The stock backs are drawn half a card left of stockRect.
    DrawStockBacks(*cardImages, hdc, StockBackCount(deck.stock.size()), stockRect.left - cardImages->CardWidth() / 2,
                   stockRect.top);
    for (const CardStack& p : declaredPiles) p.Paint(*cardImages, hdc);
  }
  PaintTable(hdc);
  CardGame::Paint(hdc);
}
