/*
 * Tests of the Euchre game: the hand scoring and colour rules on their own, the computer's calling
 * and going-alone judgments, the bid texts, whole bidding and play sequences through the fixture,
 * the options file, seeded self-play to the game's end, and the real bid dialog. The fixture deals
 * first. SetHand and SetTurnUp then overwrite the hands and the turn-up, and the scripted dialog
 * values, answers and tick are used up as the game's boxes appear. Tick and TickWhile drive the
 * game's timer so that bidding, holds and play advance without a window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Euchre.h"
#include "GameRegistry.h"
#include "GameResources.h"
#include "TestTool.h"
#include "GameTable.h"

namespace {

class EuchreTest : public GameTable<EuchreGame> {
 protected:
  // Both alone options start on, so every test can reach the alone questions; tests that need one
  // off clear it themselves.
  EuchreTest() : GameTable({2}) { game.optionDefendAlone = game.optionGoAlone = true; }
  // As at the table, and a turn-up dealt into the hand is no longer the turn-up.
  void SetHand(std::uint32_t seat, const std::vector<std::string>& cards) {
    GameTable::SetHand(seat, cards);
    // Without this step the same card could stay both in a hand and as the turn-up, and the
    // bidding would offer a card the seat already holds.
    for (const std::string& text : cards)
      if (game.turnUp == Find(text)) game.turnUp = nullptr;
  }
  // The turn-up is this card, back from wherever it was.
  void SetTurnUp(const std::string& text) {
    // Each seat is told to drop the card, so a card dealt anywhere ends up only as the turn-up.
    Card* c = Find(text);
    for (SeatRecord& s : game.seatList) s.RemoveCard(c);
    game.turnUp = c;
    c->faceUp = true;
  }
  // Four hands nobody calls on: sevens to tens of mixed suits and one high card of the turn-up's colour out.
  void WeakHands() {
    SetHand(0, {"7C", "8D", "9H", "10S", "7S"});
    SetHand(1, {"8C", "9D", "10H", "7D", "8S"});
    SetHand(2, {"9C", "10D", "7H", "8H", "9S"});
    SetHand(3, {"10C", "QD", "QH", "QS", "QC"});
    // The turn-up is set after the four hands because SetHand clears the turn-up whenever its card
    // is dealt into a hand.
    SetTurnUp("KH");
  }
};

}  // namespace

// Each row traces the scoring. For example, 5 tricks score 2, or 4 when the maker plays alone; 3
// or 4 tricks score 1; fewer than 3 give the defenders 2, or 4 with a lone defender. A lone
// defender does not change a march: {5, true, true} still gives the makers 4.
TEST(EuchreRulesTest, HandScores) {
  const struct {
    std::uint32_t tricks;
    bool makerAlone, defenderAlone;
    std::int32_t makers, defenders;
  } cases[] = {
      {5, false, false, 2, 0}, {5, true, false, 4, 0}, {5, true, true, 4, 0}, {4, true, false, 1, 0},
      {3, false, false, 1, 0}, {2, false, false, 0, 2}, {0, true, true, 0, 4}, {1, true, false, 0, 2},
  };
  for (const auto& c : cases) {
    const EuchreHandScore s = ScoreEuchreHand(c.tricks, c.makerAlone, c.defenderAlone);
    EXPECT_EQ(s.makers, c.makers) << c.tricks << c.makerAlone << c.defenderAlone;
    EXPECT_EQ(s.defenders, c.defenders) << c.tricks << c.makerAlone << c.defenderAlone;
  }
  // Each suit maps to the other suit of its colour, both ways.
  const std::pair<int, int> colours[] = {{kSuitClubs, kSuitSpades}, {kSuitDiamonds, kSuitHearts},
                                         {kSuitHearts, kSuitDiamonds}, {kSuitSpades, kSuitClubs}};
  for (const auto& c : colours) EXPECT_EQ(SameColourSuit(c.first), c.second);
}

TEST_F(EuchreTest, BidStrengthAndPlayingAlone) {
  Deal();
  const struct {
    std::vector<std::string> hand;
    std::int32_t suit;
    bool call;
  } calls[] = {
      {{"JH", "JD", "7C", "8C", "9S"}, kSuitHearts, true},    // two trumps worth 166
      {{"9H", "8H", "AC", "KS", "7C"}, kSuitHearts, false},   // two low trumps, side 167
      {{"9H", "8H", "AC", "AS", "7D"}, kSuitHearts, true},    // a low diamond counts double: 202
      {{"9H", "8H", "AC", "AS", "KD"}, kSuitHearts, true},    // side 266
      {{"7H", "8H", "JD", "7C", "8C"}, kSuitHearts, true},    // three trumps with the left jack
      {{"7H", "8H", "9H", "7C", "8C"}, kSuitHearts, false},   // three small trumps
      {{"7H", "8H", "9H", "10H", "7C"}, kSuitHearts, true},   // four trumps
      {{"JH", "7C", "8C", "9S", "10S"}, kSuitHearts, false},  // one trump
  };
  // Seat 1 is refilled for each row, so every judgment sees only that row's five cards.
  for (const auto& c : calls) {
    SetHand(1, c.hand);
    EXPECT_EQ(game.ShouldCall(1, c.suit), c.call) << c.hand[0] << c.hand[1];
  }
  const struct {
    std::vector<std::string> hand;
    bool alone;
  } alone[] = {
      {{"JH", "JD", "AH", "AC", "7S"}, true},    // 199 in trump, side 100
      {{"JH", "JD", "7H", "KC", "7S"}, false},   // side only 66
      {{"7H", "8H", "AC", "AS", "KD"}, true},    // two trumps, side 266
      {{"JH", "AH", "KH", "QH", "7S"}, true},
      {{"JH", "7C", "AS", "AC", "AD"}, false},
  };
  // ShouldGoAlone takes no suit and reads trumpSuit, so trump is fixed before the loop.
  game.trumpSuit = kSuitHearts;
  for (const auto& a : alone) {
    SetHand(2, a.hand);
    EXPECT_EQ(game.ShouldGoAlone(2), a.alone) << a.hand[0] << a.hand[1] << a.hand[2];
  }
}

TEST_F(EuchreTest, TheBidsOfferedAndTheirTexts) {
  // Deal moves the dealer on from the fixture's seat, so seat 3 deals here.
  Deal();  // seat 3 deals
  ASSERT_EQ(game.dealer, 3u);
  // The second choice depends on where the dealer sits relative to seat 0. An opponent dealing (3)
  // gives "Order It Up", the partner (2) gives "Assist", and seat 0 dealing gives "Take It Up".
  EXPECT_EQ(game.BidChoices().choices, (std::vector<std::string>{"I Pass", "I Order It Up"}));
  game.dealer = 2;
  EXPECT_EQ(game.BidChoices().choices, (std::vector<std::string>{"I Pass", "I Assist"}));
  game.dealer = 0;
  EXPECT_EQ(game.BidChoices().choices, (std::vector<std::string>{"I Pass", "I Take It Up"}));
  EXPECT_EQ(game.BidChoices().values, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(game.BidChoices().caption, "Please Select Your Bid");
  EXPECT_EQ(game.BidText(0, 1), "I Take It");
  EXPECT_EQ(game.BidText(2, 1), "I Assist");
  EXPECT_EQ(game.BidText(1, 1), "I Order It");
  EXPECT_EQ(game.BidText(1, 0), "I Pass");
  game.makerAlone = true;
  EXPECT_EQ(game.BidText(0, 1), "Take Alone");
  EXPECT_EQ(game.BidText(3, 1), "Order It Alone");
  // In the second round (phase 3, no turn-up) a bid text names trumpSuit, and the choices grow to
  // pass plus the four suits as values 0 to 4.
  game.biddingPhase = 3;
  game.turnUp = nullptr;
  game.trumpSuit = kSuitSpades;
  EXPECT_EQ(game.BidText(3, 4), "Spades Alone");
  game.makerAlone = false;
  EXPECT_EQ(game.BidText(3, 4), "Spades");
  EXPECT_EQ(game.BidChoices().choices, (std::vector<std::string>{"I Pass", "Clubs", "Diamonds", "Hearts", "Spades"}));
  EXPECT_EQ(game.BidChoices().values, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(EuchreTest, EveryonePassingTwiceThrowsTheHandIn) {
  Deal();
  WeakHands();
  // One pass value for each of the user's two bids. The tick shows that a pass is never turned
  // into a lone bid.
  boxes.values = {0, 0};
  boxes.tick = 1;  // ticked, but a pass never plays alone
  TickWhile(Bidding);
  ASSERT_EQ(game.biddingPhase, 3);
  EXPECT_EQ(game.turnUp, nullptr);
  // After the first round the turned-down card becomes the discard.
  EXPECT_EQ(game.discard, Find("KH"));
  EXPECT_FALSE(game.makerAlone);
  TickWhile(HoldA, 40);
  TickWhile(Bidding);
  // Phase 7 means the hand is thrown in. The two boxes below are the first round's check box and
  // the second round's box with five choices.
  EXPECT_EQ(game.biddingPhase, 7);
  EXPECT_EQ(game.statusLines[1], "This hand is passed out.");
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].kind, "check");
  EXPECT_EQ(boxes.boxes[0].dialogId, IDD_EUCHRE_BID);
  EXPECT_EQ(boxes.boxes[1].choices.size(), 5u);
  TickWhile(HoldA, 40);
  // A thrown-in hand counts as played but scores nothing, and the next deal starts again at
  // bidding phase 2.
  EXPECT_EQ(game.handsPlayed, 1u);
  for (std::int32_t s : game.scores) EXPECT_EQ(s, 0);
  EXPECT_EQ(game.GetState(), Bidding);
  EXPECT_EQ(game.biddingPhase, 2);
}

// The user deals and passes last in the first round: during the hold before the second
// round the prompt names the seat that bids next, not the user.
TEST_F(EuchreTest, ThePromptLeavesTheUserOnceTheUserHasPassed) {
  // Deal advances the dealer by one seat: 3 becomes 0, so the user deals and bids last in the
  // first round.
  game.dealer = 3;
  Deal();
  ASSERT_EQ(game.dealer, 0u);
  WeakHands();
  boxes.values = {0};
  TickWhile(Bidding);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(game.GetState(), HoldA);
  EXPECT_EQ(game.biddingPhase, 3);
  // The second round opens with seat 1, the seat after the dealer.
  EXPECT_EQ(game.current, 1u);
  EXPECT_EQ(game.statusLines[1], "It is Betty's turn to bid.");
}

// Betty names clubs alone in the second round; the user, the last defender to decide,
// answers the question: it leaves the status panel at once and stays away until play begins.
TEST_F(EuchreTest, TheDefendAloneQuestionLeavesOnceAnswered) {
  for (bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "yes" : "no");
    // The dealer is reset on each pass of the loop, so both answers start from the same deal with
    // seat 0 dealing.
    game.dealer = 3;
    Deal();
    ASSERT_EQ(game.dealer, 0u);
    SetHand(0, {"7D", "8D", "9H", "10S", "7S"});
    // Seat 1 holds both black jacks and three other clubs. It passes on the hearts turn-up and
    // names clubs in the second round.
    SetHand(1, {"JC", "JS", "AC", "KC", "QC"});
    SetHand(2, {"8H", "9D", "10H", "7H", "8S"});
    SetHand(3, {"9S", "QD", "QH", "QS", "10D"});
    SetTurnUp("KH");
    boxes.boxes.clear();
    boxes.values = {0};
    boxes.answers = {alone};
    auto asked = [&] { return !boxes.boxes.empty() && boxes.boxes.back().text == "Do you want to defend alone?"; };
    // The scripted answer is applied as the box is recorded, so loneDefender already shows it when
    // the loop stops.
    for (int i = 0; i < 400 && !asked(); ++i) Tick();
    ASSERT_TRUE(asked());
    EXPECT_EQ(game.maker, 1u);
    EXPECT_EQ(game.loneDefender, alone ? 0u : EuchreGame::kNone);
    int asking = 0;  // ticks with the question still shown
    for (int i = 0; i < 400 && game.GetState() != Playing; ++i) {
      // This counts every tick on which the question is still in the status panel before play
      // starts; there must be none.
      asking += game.statusLines[3] == "Will you defend alone?";
      Tick();
    }
    EXPECT_EQ(0, asking);
    EXPECT_EQ(game.statusLines[3], "It is Betty's turn to lead a card.");
  }
}

TEST_F(EuchreTest, AMakerAloneSkipsThePartnerAndScoresFourForAllTricks) {
  // With the defender option off, no lone-defender question interrupts between the bid and play.
  game.optionDefendAlone = false;
  Deal();
  SetHand(0, {"JH", "JD", "AH", "KH", "QH"});
  SetHand(1, {"8C", "9D", "7D", "8S", "9C"});
  SetHand(2, {"10D", "7H", "8H", "9S", "10S"});
  SetHand(3, {"10C", "QD", "QS", "QC", "KD"});
  SetTurnUp("10H");
  // Seat 0 takes the turn-up with bid value 1, and the tick makes the bid alone.
  boxes.values = {1};
  boxes.tick = 1;
  TickWhile(Bidding);
  EXPECT_EQ(game.maker, 0u);
  EXPECT_TRUE(game.makerAlone);
  EXPECT_EQ(game.trumpSuit, kSuitHearts);
  EXPECT_EQ(game.statusLines[1], "Maker: Card Shark Alone");
  EXPECT_EQ(game.statusLines[2], "Trump: Hearts");
  EXPECT_FALSE(game.SeatTakesPart(2));
  EXPECT_TRUE(game.SeatTakesPart(1));
  EXPECT_EQ(game.biddingPhase, 5);  // the dealer, Zeke, takes part
  for (int i = 0; i < 3000 && game.GetState() != HandOver; ++i) {
    // The partner, seat 2, sits out, so it may never have a played card on any step.
    PlayHandOut(1);
    EXPECT_EQ(game.seatList[2].playedCard, nullptr);
  }
  ASSERT_EQ(game.GetState(), HandOver);
  EXPECT_EQ(game.teamTricks[0], 5u);
  // Scores are kept per seat, and partners carry the same total, so seats 0 and 2 both show 4.
  EXPECT_EQ(game.scores[0], 4);
  EXPECT_EQ(game.scores[2], 4);
  EXPECT_EQ(game.scores[1], 0);
  EXPECT_EQ(game.statusLines[1], "This hand is over.");
  EXPECT_EQ(game.seatList[2].cards.size(), 5u);
}

TEST_F(EuchreTest, AHumanDealerExchangesACardForTheTurnUp) {
  game.dealer = 3;
  Deal();
  ASSERT_EQ(game.dealer, 0u);
  WeakHands();
  // This hand gives seat 1 a strong hearts holding that orders up the 10H, which leaves seat 0,
  // the dealer, to exchange.
  SetHand(1, {"JH", "JD", "AH", "KC", "8S"});  // Betty orders it up
  SetTurnUp("10H");
  game.optionGoAlone = false;
  boxes.answers = {true};
  TickWhile(Bidding);
  TickWhile(HoldA, 40);
  ASSERT_EQ(game.maker, 1u);
  ASSERT_EQ(game.biddingPhase, 5);
  // One tick after the hold moves phase 5 to phase 6, the human dealer's exchange.
  Tick();
  ASSERT_EQ(game.biddingPhase, 6);
  EXPECT_EQ(boxes.boxes.back().text, "Do you accept the Turn-Up card?");
  EXPECT_EQ(game.statusLines[3], "Exchange a card with the Turn-Up.");
  // The first click only selects the 7C; a second click on the same card discards it and takes the
  // turn-up into the hand.
  ClickOn("7C");
  EXPECT_TRUE(Find("7C")->selected);
  ClickOn("7C");
  EXPECT_EQ(game.turnUp, nullptr);
  EXPECT_EQ(game.discard, Find("7C"));
  EXPECT_EQ(game.biddingPhase, 7);
  auto& hand = game.seatList[0].cards;
  EXPECT_NE(std::find(hand.begin(), hand.end(), Find("10H")), hand.end());
  EXPECT_EQ(hand.size(), 5u);
  TickWhile(HoldA, 40);
  EXPECT_EQ(game.GetState(), Playing);
  // The play order of trump: the jacks above the ace; the left jack joins hearts.
  EXPECT_EQ(Find("JH")->rank, 14);
  EXPECT_EQ(Find("JD")->rank, 13);
  EXPECT_EQ(Find("JD")->suit, kSuitHearts);
  EXPECT_EQ(Find("AH")->rank, 12);
  EXPECT_EQ(Find("7H")->rank, 5);
  // The unplayed-card table is indexed by these play ranks and suits, so the left jack shows as
  // rank 13 of hearts.
  EXPECT_EQ(game.tricks.unplayed[13][kSuitHearts], 1u);
}

TEST_F(EuchreTest, OptionsFileKeepsBothChoices) {
  game.optionDefendAlone = false;
  game.optionGoAlone = true;
  game.OptionsFile().Save();
  MersenneRandom other(1);
  // A new game reads the saved file while it is being built, so it must be created after Save.
  EuchreGame loaded(nullptr, 0, other);
  EXPECT_FALSE(loaded.optionDefendAlone);
  EXPECT_TRUE(loaded.optionGoAlone);
  game.optionDefendAlone = true;
  game.OptionsFile().Save();
  game.optionDefendAlone = false;
  EXPECT_TRUE(game.OptionsFile().Load());
  EXPECT_TRUE(game.optionDefendAlone);
  // The file stays on disk between games, so the test deletes it to leave no saved choices for
  // later tests.
  DeleteFileA(game.OptionsFile().Path().c_str());
}

// Whole games with the user bidding, exchanging and playing at random.
TEST(EuchreSelfPlayTest, SeededGamesPlayToTheEnd) {
  int played = 0, alone = 0;
  std::int32_t before[4] = {};
  const auto setUp = [&](EuchreGame& game, SelfPlayOptions& options, std::uint32_t seed) {
    // The seed varies the options. goAlone is off on every fifth seed and defendAlone on every
    // third; seeds 0, 15, 30 and so on have both off.
    game.optionGoAlone = seed % 5 != 0;
    game.optionDefendAlone = seed % 3 != 0;
    options.clickThroughHolds = seed % 2 == 0;
    options.doubleClickPlays = seed % 3 == 0;
    options.places = [](const CardGame& g, std::vector<const Card*>& cards) {
      const auto& e = static_cast<const EuchreGame&>(g);
      if (e.turnUp) cards.push_back(e.turnUp);
      if (e.discard) cards.push_back(e.discard);
    };
    // Only the check boxes and yes/no boxes captioned "Euchre" are allowed during self-play.
    options.allowBox = [](const ScriptedDialogs::Box& b) {
      return b.kind == "check" || (b.kind == "yesno" && b.caption == "Euchre");
    };
    options.humanToMove = [](const CardGame& g) {
      const auto& e = static_cast<const EuchreGame&>(g);
      if (g.current != g.humanSeat) return false;
      // During bidding the user moves only in phase 6, the exchange with the turn-up; the bids
      // themselves come from the dialogs.
      if (g.GetState() == Bidding) return e.biddingPhase == 6;
      return g.GetState() == Playing && !g.seatList[g.humanSeat].playedCard && !g.seatList[g.humanSeat].cards.empty();
    };
    options.humanMove = [](SelfPlay& p) {
      CardGame& g = p.Game();
      SeatRecord& hand = g.seatList[g.humanSeat];
      std::vector<Card*> cards;
      for (Card* c : hand.cards)
        if (g.GetState() == Bidding || g.tricks.IsLegalPlay(c, hand)) cards.push_back(c);
      if (cards.empty()) return false;
      Card* pick = cards[p.Random(static_cast<std::uint32_t>(cards.size()))];
      p.ClickToPlay(hand, pick);
      return true;
    };
    // The running totals restart with each seed's game.
    std::fill(std::begin(before), std::end(before), 0);
    options.onHandOver = [&](CardGame& g) {
      auto& e = static_cast<EuchreGame&>(g);
      ++played;
      if (e.makerAlone) ++alone;
      EXPECT_LT(e.maker, 4u);
      EXPECT_EQ(e.teamTricks[0] + e.teamTricks[1], 5u);
      EXPECT_EQ(e.scores[0], e.scores[2]);
      EXPECT_EQ(e.scores[1], e.scores[3]);
      // Both teams' gains are read from seats 0 and 1, because partners carry equal scores.
      const std::int32_t gained = e.scores[0] - before[0] + e.scores[1] - before[1];
      EXPECT_GE(gained, 1);
      EXPECT_LE(gained, 4);
      std::copy(std::begin(e.scores), std::end(e.scores), std::begin(before));
    };
  };
  PlaySeeds<EuchreGame>(200, setUp, [](EuchreGame&, const SelfPlayResult& r, std::uint32_t seed) {
    EXPECT_TRUE(r.finished) << "seed " << seed;
    EXPECT_EQ(r.hands, 16) << "seed " << seed;
  });
  // Over 200 seeds this demands more than ten scored hands per game on average, and at least one
  // lone maker somewhere.
  EXPECT_GT(played, 200 * 10);
  EXPECT_GT(alone, 0);
}

// The real bid dialog: the play-alone box shows only when the option allows it, and its
// tick makes a lone maker only together with a bid.
TEST(EuchreBidDialogTest, ThePlayAloneBoxGoesWithTheBid) {
  const struct {
    bool goAlone;
    int pick;
    bool visible, alone;
    std::uint32_t maker;
  } cases[] = {
      {true, 1, true, true, 0},
      {false, 1, false, false, 0},
      {true, 0, true, false, EuchreGame::kNone},  // ticked, but passed
  };
  for (const auto& c : cases) {
    MersenneRandom rng(5);
    EuchreGame game(nullptr, 0, rng);
    game.SetSeatComputer(false, 0);
    for (std::uint32_t s = 1; s < 4; ++s) game.SetSeatComputer(true, s);
    game.optionGoAlone = c.goAlone;
    game.optionDefendAlone = false;
    game.StartDeal(true, false, true);
    // The current seat is the user's, so the timer opens the real bid dialog. The three computer
    // seats are given pass values first.
    game.SetCurrentSeat(0);
    game.computerDelay = 0;
    for (std::uint32_t s = 1; s < 4; ++s) game.seatList[s].bid.SetValue(0);
    bool found = false, visible = false;
    // OnTimer blocks in the dialog, so a second thread finds the window by its title within this
    // process, sets the box and the list, and presses OK.
    std::thread helper([&] {
      HWND dialog = tt::WaitForWindow("", "Please Select Your Bid", 10000, GetCurrentProcessId());
      if (!dialog) return;
      found = true;
      HWND check = GetDlgItem(dialog, IDC_EUCHRE_CHECK);
      visible = IsWindowVisible(check) != FALSE;
      if (visible) SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
      SendMessageA(GetDlgItem(dialog, IDC_EUCHRE_LIST), CB_SETCURSEL, c.pick, 0);
      tt::ClickButtonId(dialog, IDOK);
    });
    game.OnTimer();
    helper.join();
    // If the helper never found the dialog, the checks below would only test the defaults.
    ASSERT_TRUE(found);
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(game.makerAlone, c.alone);
    EXPECT_EQ(game.maker, c.maker);
    EXPECT_EQ(game.seatList[0].bid.value, c.pick);
  }
}
