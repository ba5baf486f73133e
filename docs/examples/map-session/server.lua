-- The server this work directory logs in to, and the game data that goes with it. Put your own
-- values here; the thing and sprite files (<things>.dat and <things>.spr) go in things/.
return {
  host = '127.0.0.1',
  port = 7172,
  -- The game's versions and the features the server speaks, by number (as g_game.enableFeature takes them).
  clientVersion = 860,
  protocolVersion = 860,
  features = {},
  -- The server's public RSA key as decimal text: the login packet is sealed with it.
  modulus = '0',
  exponent = '65537',
  world = 'World',
  account = 'account',
  password = 'password',
  character = 'Character',
  token = '',
  sessionKey = '',
  things = '/things/Vorlen',
}
