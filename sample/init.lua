-- Sample work directory: the program finds this folder by its init.lua.
g_logger.info("sample work directory loaded")
