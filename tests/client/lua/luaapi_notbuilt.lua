-- The names of the game layer's Lua API (luaapi_expected.lua) that are not bound yet: "owner.name"
-- for a function, the bare class name for the registration of a class. Remove an entry when its
-- name is bound; the completeness test fails on an entry that is bound after all.
return {
}
