#pragma once

// Which screen or state the app is in. Only Launch versus any other value is ever tested.
enum class GamePhase : int {
    Launch = 0,
    BeforeTitle = 1,
    Title = 2,
    SelectChar = 3,
    LevelSelect = 4,
    GamePlay = 5,
    GamePause = 6,
    GameResult = 7,
    Settings = 8,
    Reserved9 = 9,
    Lobby = 10,
    OnlineGamePlay = 11,
    OnlineGameResult = 12,
    TrainingSetting = 13,
    TrainingNow = 14,
    Ranking = 15,
    CannotPlay = 16,
};
