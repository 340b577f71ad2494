#include "game.h"

#include "../console/cp852.h"

GameState gameState = {
    0,
    0,
    {
        {true, "1. Publiczność"_cp},
        {true, "2. 50:50"_cp},
        {true, "3. Pytanie do eksperta"_cp},
    },
    {},
};
