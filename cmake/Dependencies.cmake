# Every third-party library of the project, found once from the Debian packages.
# Subsystem folders link the imported targets named here.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Core helpers and the framework.
find_package(fmt 9 REQUIRED)
find_package(spdlog 1.10 REQUIRED)
find_package(absl REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(OpenSSL 3.0 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(LibArchive 3 REQUIRED)
pkg_check_modules(PHYSFS REQUIRED IMPORTED_TARGET physfs)
pkg_check_modules(INIREADER REQUIRED IMPORTED_TARGET INIReader)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)

# Lua engine.
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)

# Networking: Boost.Asio for TCP and timers, Boost.Beast for WebSockets, cpp-httplib for HTTP(S).
# cpp-httplib is a compiled library in Debian; its pkg-config target carries the defines that must match it.
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)

# Game data.
find_package(Protobuf 3.21 REQUIRED)

# Graphics, window and images.
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLEW REQUIRED)
find_package(X11 REQUIRED)
# Colour cursors for the window; synthetic key presses for the window tests.
if(NOT TARGET X11::Xcursor OR NOT TARGET X11::Xtst)
  message(FATAL_ERROR "libxcursor-dev and libxtst-dev are needed")
endif()
find_package(PNG REQUIRED)
# JPEG and GIF through their own libraries; stb reads only BMP.
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(GIF REQUIRED IMPORTED_TARGET libgif)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_package(Freetype REQUIRED)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)

# Sound. vorbisfile's pkg-config file keeps vorbis and ogg private, so they are named too.
find_package(OpenAL REQUIRED)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)

# What every library of the project uses.
add_library(quarvel_base INTERFACE)
target_link_libraries(quarvel_base INTERFACE fmt::fmt absl::flat_hash_map absl::node_hash_map absl::hash Threads::Threads)
target_compile_definitions(quarvel_base INTERFACE BOOST_ASIO_NO_DEPRECATED)

# Boost.Asio, used through its own namespace alias by the networking code.
add_library(quarvel_asio INTERFACE)
target_link_libraries(quarvel_asio INTERFACE Boost::headers Threads::Threads)

if(QUARVEL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  include(GoogleTest)
  find_program(XVFB_RUN xvfb-run)
endif()
