-- The end-to-end work directory: the program logs in to the game-server stand-in and plays the
-- session the test's driver expects. The driver writes session.lua beside this file before each run.
g_resources.setupUserWriteDir(g_app.getCompactName())
g_window.resize({ width = 800, height = 600 })

g_resources.addSearchPath(g_resources.getWorkDir() .. 'modules', true)
g_modules.discoverModules()
g_modules.autoLoadModules(9999)
