#include "match/checkPositions.h"

namespace match {

using manager::Move;
using manager::Rule;

const std::vector<Move>& middleGameBlackToMove() {
    static const std::vector<Move> moves = {{7, 7}, {8, 7}, {7, 8}, {8, 8}, {6, 9}, {9, 6}};
    return moves;
}

const std::vector<Move>& middleGameWhiteToMove() {
    static const std::vector<Move> moves = {{7, 7}, {8, 7}, {7, 8}, {8, 8}, {6, 9}, {9, 6}, {9, 8}};
    return moves;
}

const std::vector<Move>& fourOnTheEdge() {
    // Black 1,0..4,0 is blocked by white's 5,0 (played last), so that 0,0 is the one five.
    static const std::vector<Move> moves = {{1, 0}, {7, 7},   {2, 0}, {9, 9},
                                            {3, 0}, {11, 12}, {4, 0}, {5, 0}};
    return moves;
}

const std::vector<TacticalPosition>& tacticalPositions() {
    static const std::vector<TacticalPosition> positions = {
        // Black's open four on row 7 and white's four on row 9 (closed by black's 4,9).
        {"make five (engine first)",
         Rule::freestyle,
         {{5, 7}, {5, 9}, {6, 7}, {6, 9}, {7, 7}, {7, 9}, {8, 7}, {8, 9}, {4, 9}, {10, 10}},
         {{4, 7}, {9, 7}},
         "make five at 4,7 or 9,7",
         {{9, 9}}},
        // The same fours with white to move: white's five at 9,9 comes before black's.
        {"make five (engine second)",
         Rule::freestyle,
         {{5, 7},
          {5, 9},
          {6, 7},
          {6, 9},
          {7, 7},
          {7, 9},
          {8, 7},
          {8, 9},
          {4, 9},
          {10, 10},
          {11, 11}},
         {{9, 9}},
         "make five at 9,9",
         {{4, 7}, {9, 7}}},
        // Black's four 6,6..9,6, closed at 5,6: white must take 10,6.
        {"block four",
         Rule::freestyle,
         {{6, 6}, {5, 6}, {7, 6}, {7, 8}, {8, 6}, {3, 11}, {9, 6}},
         {{10, 6}},
         "stop black's five at 10,6",
         {}},
        // Black's open three 6,7..8,7: only 5,7 and 9,7 keep it from an open four.
        {"stop open four",
         Rule::freestyle,
         {{6, 7}, {7, 9}, {7, 7}, {11, 11}, {8, 7}},
         {{5, 7}, {9, 7}},
         "stop black's open three at 5,7 or 9,7 before it becomes an open four",
         {}},
        // 7,7 would make two open threes for black (row 7 and column 7).
        {"renju double three",
         Rule::renju,
         {{5, 7}, {11, 11}, {6, 7}, {12, 3}, {7, 5}, {2, 12}, {7, 6}, {3, 2}},
         {},
         "",
         {}},
        // 7,7 would make two fours for black (row 7 and column 7).
        {"renju double four",
         Rule::renju,
         {{4, 7},
          {11, 11},
          {5, 7},
          {12, 3},
          {6, 7},
          {2, 12},
          {7, 4},
          {3, 2},
          {7, 5},
          {12, 12},
          {7, 6},
          {0, 5}},
         {},
         "",
         {}},
    };
    return positions;
}

} // namespace match
