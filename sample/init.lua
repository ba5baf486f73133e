-- Sample work directory: the program finds this folder by its init.lua.
g_logger.info("sample work directory loaded: " .. g_app.getName() .. " " .. g_app.getVersion())

-- Settings live in the user directory and are written back when the program ends.
g_resources.setupUserWriteDir(g_app.getCompactName())
g_configs.loadSettings("/settings.qvml")

g_window.setTitle(g_app.getName())
g_window.resize({ width = 800, height = 600 })

-- The interface's font and the click sound's catalogue, all generated for the sample.
g_fonts.importFont('/data/fonts/sample-11px')
g_sounds.loadClientFiles('/sounds/')

-- Modules sit one level below the root of the virtual tree: modules/ is mounted there. The
-- showcase module opens the window's interface.
g_resources.addSearchPath(g_resources.getWorkDir() .. 'modules', true)
g_modules.discoverModules()
g_modules.autoLoadModules(9999)

-- The window's close button and SIGINT/SIGTERM come here; returning nothing lets the program end.
function g_app.onClose()
  g_logger.info("close requested, ending")
end

function g_app.onRun()
  g_logger.info("frame loop running")
end

function g_app.onTerminate()
  g_logger.info("shutting down")
end
