function SetOpenID(openid, unionid, key) { return encodeURIComponent(openid) + unionid + key; }
var r = SetOpenID("o&", "u", 12); try { null.x } catch (e) { r += e; } r;
