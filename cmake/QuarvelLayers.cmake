# The folders of the program and what each one builds on, bottom first, one line a folder. This
# table is the one statement of the program's layering: the build links each folder's library to
# the libraries of the folders it names, and the include-rule test fails when a file includes a
# header of a folder its own folder cannot see.
#
#   quarvel_layer(<folder> [PUBLIC <folder>...] [PRIVATE <folder>...])
#
# PUBLIC names what the folder's headers include (their users see it too), PRIVATE what only its
# sources include. A header of a folder may include its own folder and what the folder reaches
# through PUBLIC names, again and again; a source may also include what its PRIVATE names reach
# that way. Headers directly in framework/ (the program-wide enumerations) need no line.
# A folder named here before it has a CMakeLists.txt takes part as soon as it gets one.
#
# Calls go upwards only through interfaces the lower folder owns (the frame loop's ClientHooks,
# the resource manager's and logger's hooks, the logic thread's hand-over, the HTML box a widget
# built from HTML holds, whose layout objects are the markup's), never by including.

# Framework: helpers, then the bottom services (logger, clock, thread pool, statistics, file
# stream, resources), then the markup, the window and the Lua engine, then the events (script
# objects, so above the Lua engine), then networking, graphics and interface, sound, and the
# application with its frame loop, modules and configuration; the Lua registration on top.
quarvel_layer(framework/stdext)
quarvel_layer(framework/util      PUBLIC framework/stdext)
quarvel_layer(framework/core      PUBLIC framework/util)
quarvel_layer(framework/qvml      PUBLIC framework/core)
quarvel_layer(framework/platform  PUBLIC framework/core)
quarvel_layer(framework/luaengine PUBLIC framework/core PRIVATE framework/qvml framework/platform)
quarvel_layer(framework/events    PUBLIC framework/luaengine)
quarvel_layer(framework/net       PUBLIC framework/events)
quarvel_layer(framework/http      PUBLIC framework/luaengine PRIVATE framework/net)
quarvel_layer(framework/graphics  PUBLIC framework/platform framework/events PRIVATE framework/qvml)
quarvel_layer(framework/ui        PUBLIC framework/graphics framework/qvml)
quarvel_layer(framework/html      PUBLIC framework/ui)
quarvel_layer(framework/sound     PUBLIC framework/events)
quarvel_layer(framework/app       PUBLIC framework/graphics framework/qvml
                                  PRIVATE framework/net framework/ui framework/html framework/sound)
quarvel_layer(framework/lua       PUBLIC framework/app
                                  PRIVATE framework/http framework/net framework/ui framework/html framework/sound)

# Game layer: its configuration and features at the bottom, so that game data, objects and map
# read them without the session; then game data, objects, map, the session with its protocol, the
# game widgets and the game's Lua registration; the program entry on top of everything.
quarvel_layer(client/core         PUBLIC framework/graphics framework/qvml)
quarvel_layer(client/things       PUBLIC client/core framework/graphics framework/qvml)
quarvel_layer(client/objects      PUBLIC client/things framework/ui)
quarvel_layer(client/map          PUBLIC client/objects PRIVATE framework/app framework/sound)
quarvel_layer(client/game         PUBLIC client/map client/objects framework/app framework/net PRIVATE framework/ui framework/sound)
quarvel_layer(client/ui           PUBLIC client/game framework/ui)
quarvel_layer(client/lua          PUBLIC framework/sound PRIVATE client/ui framework/lua)
quarvel_layer(client              PRIVATE client/lua client/ui framework/lua framework/http)
