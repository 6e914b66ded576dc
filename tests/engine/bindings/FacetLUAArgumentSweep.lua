-- The rows of the argument sweep (FacetLUAArgumentSweepTest.cpp) and the recipes they are made of.
--
-- A row is a bound function and one of its arguments of a class that has a delete_ function. The
-- holder is what keeps the argument: the function's self; for a constructor, its result; for a static
-- function, the object it makes, if any.
--   forward: make the holder and the argument, call the function, delete the argument as a script
--            does (an argument the holder owns: the deletion must be refused), use the holder as a
--            game does, call each of its getters (none may give the deleted argument), delete the
--            holder.
--   reverse: the same call; then delete the holder, use the argument, call its getters (none may give
--            the deleted holder), delete the argument.
-- The row never hands a deleted object to a function, but for a holder that goes with a result.
--
--   second owner, same owner twice: for an argument the holder owns (marked owned), the call hands it
--            to a second holder, or to the same holder again: the call must be refused, or every
--            holder is used and deleted cleanly.
--   result:  for a function that gives an object of a class with a delete_ function, the result is
--            deleted with that function: a result marked owned must be refused, any other is deleted
--            (or refused). A refused result of a polymorphic class must also be refused by the delete_
--            of each base its address serves (the class tree's base). Then the holder and the
--            function's arguments are used, the holder's getters called (none may give the deleted
--            result) and the holder deleted. A holder that goes with its result (a screen's record,
--            deleted with its entity) must instead be refused, as deleted, by its functions and its
--            delete_.
--   handed on, handed back: the result is handed to a function that takes an object of its class
--            over (marked owned): with a new owner (on), or with the result's own holder as the owner
--            (back). The handover must be refused, or the holder is deleted and the owner used and
--            deleted cleanly.
--   taken back: for a field setter that makes its holder the owner again of what a member of its class
--            gives (its result marked "(takes back <member>)"), a new holder gives the object up and
--            the script reads it. Taken back (the field set), the object must be refused to the
--            script's delete_ (taken back) and to a function that takes it over (taken back, handed
--            on); handed to such a function first, its take-back must be refused while that new owner
--            owns it, and, once that owner gave it up with a take-back setter of its own, be taken back
--            and refused to the function (taken back from). Every owner is then used and deleted.
-- A refusal is the Lua error of the refusing function with the sentence of the object's keeper, which
-- names the owner the row expects: the class that took the argument over (the function's class; a
-- static function's result class), the class whose function gave the result, the owner a held
-- object came with, or the engine for its own objects. An error for any other reason fails the row.
--
-- A recipe says how a script makes a live object of a class (make), how a game uses one (use: on a
-- screen or in a scene for a few frames, or through its manager) and, where it is not the class's own
-- delete_ function, how a script deletes it. Objects of a held recipe come held by an owner already
-- (heldBy: its class), so a function that takes one over may refuse it; the row then deletes it as
-- the recipe says. For a result row, fill puts in the holder what a game does, so that its functions
-- have a result to give: a text argument of a result row is "sweep", the name fill gives what it puts
-- in. `like` takes the recipe of a class derived from it. Every object a recipe makes besides the one
-- it returns is kept by the row and deleted at its end.
--
-- Globals from the test: Facetcore, Physics2D, Physics3D, frame() (one frame of the core),
-- manifest (every function of the three tables) and classTree (the generated class tree).
local F, P2, P3 = Facetcore, Physics2D, Physics3D
local libraries = { Facetcore = F, Physics2D = P2, Physics3D = P3 }
local services = F.CoreServices_getInstance()
local renderer = F.CoreServices_getRenderer(services)
local materials = F.CoreServices_getMaterialManager(services)
-- The font the labels of the recipes are set in, by its name.
F.FontManager_registerFont(F.CoreServices_getFontManager(services), "sweep", "mono.ttf")

-- The argument kinds after self, and whether the function takes self.
local function kindsOf(entry)
    local kinds = {}
    for kind in (entry.args .. ","):gmatch("([^,]*),") do
        if kind ~= "" then table.insert(kinds, kind) end
    end
    if kinds[1] == "self" then
        table.remove(kinds, 1)
        return kinds, true
    end
    return kinds, false
end

local function classOf(kind)
    return kind:match("^object (%w+)") or kind:match("^value (%w+)")
end

local function frames()
    for _ = 1, 3 do frame() end
end

-- Uses for entities: a screen entity on a screen, a scene entity in a scene (a camera as its active
-- camera, a light as its light), drawn for a few frames.
local function drawnIn(make, add, delete)
    return function(row, entity)
        local container = make()
        add(container, entity)
        frames()
        delete(container)
    end
end
local onScreen = drawnIn(F.Screen, F.Screen_addChild, F.delete_Screen)
local inScene = drawnIn(F.Scene, F.Scene_addEntity, F.delete_Scene)

-- A material in the resource manager by the name "sweep", as a game's material file puts one there;
-- the row deletes it.
local function registeredMaterial(row)
    local material = row:make("Material")
    F.Resource_setResourceName(material, "sweep")
    F.ResourceManager_addResource(F.CoreServices_getResourceManager(services), material)
    return material
end

-- Event handlers of the script; they hear whatever they are given.
EventHandler = { __handleEvent = function() end }

local recipes = {}

-- Plain values: nothing uses them but their getters.
recipes.Vector2 = { make = function() return F.Vector2(1, 2) end }
recipes.Vector3 = { make = function() return F.Vector3(1, 2, 3) end }
recipes.Quaternion = { make = function() return F.Quaternion(1, 0, 0, 0) end }
recipes.Matrix4 = { make = function() return F.Matrix4() end }
recipes.Color = { make = function() return F.Color() end }
recipes.BezierCurve = {
    make = function()
        local curve = F.BezierCurve()
        F.BezierCurve_addControlPoint2d(curve, 0, 0)
        F.BezierCurve_addControlPoint2d(curve, 1, 1)
        return curve
    end,
    use = function(row, curve) F.BezierCurve_rebuildBuffers(curve) end,
}
recipes.Polygon = {
    make = function()
        local polygon = F.Polygon()
        F.Polygon_addVertex(polygon, 0, 0, 0, 0, 0)
        F.Polygon_addVertex(polygon, 1, 0, 0, 1, 0)
        F.Polygon_addVertex(polygon, 0, 1, 0, 0, 1)
        return polygon
    end,
}
recipes.Image = { make = function() return F.Image("picture.png") end }
recipes.InputEvent = { make = function() return F.InputEvent() end }
recipes.Event = {
    make = function() return F.Event() end,
    fill = function(row, event) F.Event_setDispatcher(event, row:make("EventDispatcher")) end,
}
recipes.EventHandler = { make = function() return F.EventHandler("listener") end }
recipes.EventDispatcher = {
    make = function() return F.EventDispatcher() end,
    use = function(row, dispatcher)
        local event = F.Event()
        F.EventDispatcher_dispatchEventNoDelete(dispatcher, event, 0)
        F.delete_Event(event)
    end,
}
recipes.OSFILE = { make = function() return F.OSBasics_open("picture.png", "rb") end }
recipes.Font = {
    make = function() return F.Font("mono.ttf") end,
    use = function(row, font)
        local label = F.Label(font, "hi", 12, 0)
        F.Label_setText(label, "again")
        F.delete_Label(label)
    end,
}
recipes.Label = {
    make = function(row) return F.Label(row:make("Font"), "hi", 12, 0) end,
    use = function(row, label) F.Label_setText(label, "again") end,
}
recipes.ObjectEntry = {
    make = function() return F.ObjectEntry() end,
    fill = function(row, entry) F.ObjectEntry_addChild(entry, "child") end,
}
recipes.Sound = {
    make = function() return F.Sound("tone.wav") end,
    use = function(row, sound)
        F.Sound_Play(sound, false)
        F.Sound_Stop(sound)
    end,
}

-- Textures, shaders and materials: drawn on a shape or a box.
recipes.Texture = {
    make = function() return F.MaterialManager_createNewTexture(materials, 2, 2) end,
    use = function(row, texture)
        local shape = F.ScreenShape(1, 10, 10)
        F.ScreenMesh_setTexture(shape, texture)
        onScreen(row, shape)
        F.delete_ScreenShape(shape)
    end,
}
recipes.Cubemap = {
    make = function(row)
        local face = row:make("Texture")
        return F.Renderer_createCubemap(renderer, face, face, face, face, face, face)
    end,
}
recipes.FixedShader = { make = function() return F.FixedShader() end }
recipes.Shader = { like = "FixedShader" }
-- A binding a material holds (bindingMaterials: the binding's material) is drawn with its material,
-- and deleted with it.
local bindingMaterials = {}
recipes.ShaderBinding = {
    make = function(row) return F.Shader_createBinding(row:make("Shader")) end,
    fill = function(row, binding) F.ShaderBinding_addTexture(binding, "sweep", row:make("Texture")) end,
    use = function(row, binding)
        local material = bindingMaterials[binding]
        if material then recipes.Material.use(row, material) end
        F.Renderer_applyMaterial(renderer, material or row:make("Material"), binding, 0)
        F.Renderer_clearShader(renderer)
    end,
    delete = function(binding)
        local material = bindingMaterials[binding]
        bindingMaterials[binding] = nil
        if material then return F.delete_Material(material) end
        F.delete_ShaderBinding(binding)
    end,
}
-- A GLSL binding, which names its textures, as a game reaches one: the binding of a material of the
-- game's material file ("SweepLit" in media/sweep), on the shader the sample ships ("Lit" in
-- media/material), that binds the picture as the texture "sweep". Each call loads the file again: a
-- new material, whose binding the row deletes with it.
local shippedShadersLoaded = false
local function materialFileBinding(row)
    local resources = F.CoreServices_getResourceManager(services)
    if not shippedShadersLoaded then
        F.ResourceManager_addDirResource(resources, "media/material", false)
        shippedShadersLoaded = true
    end
    F.ResourceManager_parseMaterials(resources, "media/sweep", false)
    local material = F.ResourceManager_getResource(resources, 1, "SweepLit")
    if material == nil then error("the game's material file gave no material", 0) end
    local binding = F.Material_getShaderBinding(material, 0)
    bindingMaterials[binding] = material
    return binding
end
recipes.FixedShaderBinding = {
    make = function(row) return F.FixedShaderBinding(row:make("FixedShader")) end,
    fill = function(row, binding) F.FixedShaderBinding_addTexture(binding, "diffuse", row:make("Texture")) end,
    use = recipes.ShaderBinding.use,
}
-- A material as the material manager makes one for a game: its shader found by name in the resource
-- manager, its binding made by the manager.
recipes.Material = {
    make = function(row)
        local shader = row:make("Shader")
        F.Resource_setResourceName(shader, "sweep")
        F.ResourceManager_addResource(F.CoreServices_getResourceManager(services), shader)
        return F.MaterialManager_createMaterial(materials, "sweep", "sweep")
    end,
    use = function(row, material)
        local box = F.ScenePrimitive(0, 1, 1, 1)
        F.SceneMesh_setMaterial(box, material)
        inScene(row, box)
        F.delete_ScenePrimitive(box)
    end,
}
recipes.Resource = { like = "Material" }
recipes.Mesh = {
    make = function(row)
        local mesh = F.Mesh(2)
        F.Mesh_addPolygon(mesh, recipes.Polygon.make())
        return mesh
    end,
    -- Polygons the mesh makes itself, and a vertex buffer the renderer makes for it.
    fill = function(row, mesh)
        F.Mesh_clearMesh(mesh)
        F.Mesh_createBox(mesh, 1, 1, 1)
        F.Renderer_createVertexBufferForMesh(renderer, mesh)
    end,
    use = function(row, mesh)
        local box = F.ScenePrimitive(0, 1, 1, 1)
        local own = F.SceneMesh_getMesh(box)
        F.SceneMesh_setMesh(box, mesh)
        inScene(row, box)
        F.delete_ScenePrimitive(box)
        F.delete_Mesh(own)
    end,
}
-- Only the renderer makes a vertex buffer, for a mesh that holds it from then on: a script has one
-- from that mesh, and deletes it by deleting the mesh.
local bufferMeshes = {}
recipes.VertexBuffer = {
    heldBy = "Mesh",
    make = function(row)
        local mesh = recipes.Mesh.make(row)
        recipes.Mesh.fill(row, mesh)
        local buffer = F.Mesh_getVertexBuffer(mesh)
        bufferMeshes[buffer] = mesh
        return buffer
    end,
    delete = function(buffer)
        F.delete_Mesh(bufferMeshes[buffer])
        bufferMeshes[buffer] = nil
    end,
    use = function(row, buffer) F.Renderer_drawVertexBuffer(renderer, buffer, false) end,
}

-- Entities.
-- An entity as a game builds one: in a parent, with a child.
local function family(row, entity, class)
    F.Entity_addChild(row:make(class), entity)
    F.Entity_addChild(entity, row:make(class))
end
recipes.ScreenShape = {
    make = function() return F.ScreenShape(1, 10, 10) end,
    fill = function(row, shape)
        family(row, shape, "ScreenShape")
        F.ScreenMesh_setTexture(shape, row:make("Texture"))
    end,
    use = onScreen,
}
recipes.ScreenEntity = { like = "ScreenShape" }
recipes.ScreenMesh = { like = "ScreenShape" }
recipes.Entity = { like = "ScreenShape" }
recipes.ScreenCurve = {
    make = function(row) return F.ScreenCurve(row:make("BezierCurve"), 8) end,
    use = onScreen,
}
recipes.ScreenLine = {
    make = function(row) return F.ScreenLine(row:make("Vector2"), row:make("Vector2")) end,
    use = onScreen,
}
recipes.ScenePrimitive = {
    make = function() return F.ScenePrimitive(0, 1, 1, 1) end,
    fill = function(row, box)
        family(row, box, "ScenePrimitive")
        F.SceneMesh_setMaterial(box, row:make("Material"))
        F.SceneMesh_setTexture(box, row:make("Texture"))
        F.SceneMesh_setSkeleton(box, row:make("Skeleton"))
    end,
    use = inScene,
}
recipes.SceneEntity = { like = "ScenePrimitive" }
recipes.SceneMesh = { like = "ScenePrimitive" }
recipes.SceneLine = {
    make = function(row) return F.SceneLine(row:make("SceneEntity"), row:make("SceneEntity")) end,
    use = inScene,
}
recipes.Camera = {
    make = function(row) return F.Camera(row:make("Scene")) end,
    fill = function(row, camera)
        registeredMaterial(row)
        F.Camera_setPostFilter(camera, "sweep")
    end,
    use = drawnIn(F.Scene, F.Scene_setActiveCamera, F.delete_Scene),
}
recipes.SceneLight = {
    make = function(row) return F.SceneLight(0, row:make("Scene"), 1) end,
    fill = function(row, light) F.SceneLight_enableShadows(light, true, 64) end,
    use = drawnIn(F.Scene, F.Scene_addLight, F.delete_Scene),
}
recipes.Skeleton = {
    make = function() return F.Skeleton("bones.skeleton") end,
    fill = function(row, skeleton)
        F.Skeleton_addAnimation(skeleton, "sweep", "walk.anim")
        F.Skeleton_playAnimation(skeleton, "sweep", false)
    end,
    use = inScene,
}
recipes.Bone = {
    make = function() return F.Bone("bone") end,
    fill = function(row, bone)
        F.Bone_setParentBone(bone, row:make("Bone"))
        F.Bone_addChildBone(bone, row:make("Bone"))
    end,
}
recipes.BoneTrack = {
    make = function(row) return F.BoneTrack(row:make("Bone"), 1) end,
    use = function(row, track)
        local animation = F.SkeletonAnimation("walk", 1)
        F.SkeletonAnimation_addBoneTrack(animation, track)
        F.SkeletonAnimation_Play(animation, false)
        F.SkeletonAnimation_Update(animation)
        F.delete_SkeletonAnimation(animation)
    end,
}
recipes.SkeletonAnimation = {
    make = function() return F.SkeletonAnimation("walk", 1) end,
    use = function(row, animation)
        F.SkeletonAnimation_Play(animation, false)
        F.SkeletonAnimation_Update(animation)
        F.SkeletonAnimation_Stop(animation)
    end,
}

-- Labels and sounds as entities.
recipes.ScreenLabel = {
    make = function() return F.ScreenLabel("hi", 12, "sweep") end,
    use = onScreen,
}
recipes.SceneLabel = {
    make = function() return F.SceneLabel("sweep", "hi", 12, 1, 0) end,
    use = inScene,
}
recipes.ScreenSound = {
    make = function() return F.ScreenSound("tone.wav", 1, 10) end,
    use = onScreen,
}
recipes.SceneSound = {
    make = function() return F.SceneSound("tone.wav", 1, 10) end,
    use = inScene,
}

-- Screens and scenes: the core draws every one that exists. Filled, they hold an entity where a
-- game's point at (1, 1) finds it, a light, and a screen shader; a scene also what its scene file
-- puts in (a mesh and a custom entity, both named "sweep").
recipes.Screen = {
    make = function() return F.Screen() end,
    fill = function(row, screen)
        F.Screen_addChild(screen, row:make("ScreenShape"))
        registeredMaterial(row)
        F.Screen_setScreenShader(screen, "sweep")
    end,
    use = frames,
}
recipes.Scene = {
    make = function() return F.Scene() end,
    fill = function(row, scene)
        F.Scene_addEntity(scene, row:make("ScenePrimitive"))
        F.Scene_addLight(scene, row:keep("SceneLight", F.SceneLight(0, scene, 1)))
        F.Scene_loadScene(scene, "level.scene")
    end,
    use = frames,
}
recipes.SceneRenderTexture = {
    make = function(row)
        local scene = row:make("Scene")
        return F.SceneRenderTexture(scene, F.Scene_getDefaultCamera(scene), 8, 8)
    end,
    use = function(row, monitor)
        local scenes = F.CoreServices_getSceneManager(services)
        F.SceneManager_registerRenderTexture(scenes, monitor)
        frames()
        F.SceneManager_unregisterRenderTexture(scenes, monitor)
    end,
}

-- Timers and tweens: the core's managers update each one that exists.
recipes.Timer = { make = function() return F.Timer(false, 0) end, use = frames }
recipes.Tween = {
    make = function(row) return F.Tween(row:make("Vector3"), 0, 0, 1, 5) end,
    use = frames,
}
recipes.BezierPathTween = {
    make = function(row) return F.BezierPathTween(row:make("Vector3"), row:make("BezierCurve"), 0, 1) end,
    use = frames,
}
recipes.QuaternionTween = {
    make = function(row)
        return F.QuaternionTween(row:make("Quaternion"), row:make("BezierCurve"), row:make("BezierCurve"),
            row:make("BezierCurve"), row:make("BezierCurve"), 0, 1)
    end,
    use = frames,
}
recipes.QuaternionCurve = {
    make = function(row)
        return F.QuaternionCurve(row:make("BezierCurve"), row:make("BezierCurve"), row:make("BezierCurve"),
            row:make("BezierCurve"))
    end,
    use = function(row, curve)
        F.QuaternionCurve_recalcTangents(curve)
        F.delete_Quaternion(F.QuaternionCurve_interpolate(curve, 0.5, false))
    end,
}

-- Managers a script makes, updated by the script.
recipes.TimerManager = { make = function() return F.TimerManager() end, use = function(row, m) F.TimerManager_Update(m) end }
recipes.TweenManager = { make = function() return F.TweenManager() end, use = function(row, m) F.TweenManager_Update(m) end }
recipes.ScreenManager = { make = function() return F.ScreenManager() end, use = function(row, m) F.ScreenManager_Update(m) end }
recipes.SceneManager = {
    make = function() return F.SceneManager() end,
    use = function(row, m)
        F.SceneManager_UpdateVirtual(m)
        F.SceneManager_Update(m)
    end,
}

-- The engine's own services: a script uses them and never deletes them (the test makes no reverse
-- rows of them).
local function service(get)
    return { make = function() return get(services) end, delete = function() end, use = frames }
end
recipes.Renderer = service(F.CoreServices_getRenderer)
recipes.MaterialManager = service(F.CoreServices_getMaterialManager)
recipes.MaterialManager.fill = function(row, manager)
    F.MaterialManager_registerShader(manager, row:make("Shader"))
    row:keep("Texture", F.MaterialManager_createTextureFromFile(manager, "picture.png", false, true))
end
recipes.ResourceManager = service(F.CoreServices_getResourceManager)
recipes.ResourceManager.fill = registeredMaterial
recipes.FontManager = service(F.CoreServices_getFontManager)
recipes.CoreServices = service(function(s) return s end)
recipes.Core = service(F.CoreServices_getCore)
recipes.CoreInput = service(function(s) return F.Core_getInput(F.CoreServices_getCore(s)) end)

-- Particles.
local function vectors(row)
    return row:make("Vector3"), row:make("Vector3"), row:make("Vector3"), row:make("Vector3")
end
recipes.ScreenParticleEmitter = {
    make = function(row)
        return F.ScreenParticleEmitter("picture.png", row:make("Screen"), 0, 0, 1, 10, vectors(row))
    end,
    use = frames,
}
recipes.SceneParticleEmitter = {
    make = function(row)
        return F.SceneParticleEmitter("none", row:make("Scene"), 0, 0, 1, 10, vectors(row))
    end,
    use = frames,
}
recipes.ParticleEmitter = {
    make = function(row)
        return F.ParticleEmitter("picture.png", row:make("Mesh"), 0, 0, 1, 10, vectors(row))
    end,
    use = function(row, emitter) F.ParticleEmitter_updateEmitter(emitter) end,
}
recipes.Particle = {
    make = function(row)
        return F.Particle(0, true, row:make("Material"), row:make("Texture"), row:make("Mesh"))
    end,
    use = function(row, particle) F.Particle_Reset(particle, false) end,
}

-- Physics.
recipes.PhysicsScreen = {
    make = function() return P2.PhysicsScreen(10, 60) end,
    fill = function(row, screen) P2.PhysicsScreen_addPhysicsChild(screen, row:make("ScreenShape"), 1, false) end,
    use = function(row, screen)
        P2.PhysicsScreen_Update(screen)
        frames()
    end,
}
recipes.PhysicsJoint = {
    make = function(row)
        local screen = row:make("PhysicsScreen")
        local a, b = row:make("ScreenShape"), row:make("ScreenShape")
        P2.PhysicsScreen_addPhysicsChild(screen, a, 1, false)
        P2.PhysicsScreen_addPhysicsChild(screen, b, 1, false)
        return P2.PhysicsScreen_createDistanceJoint(screen, a, b, false)
    end,
}
-- A record of a physics screen: the screen, a helper of the row, deletes it with itself.
recipes.PhysicsScreenEntity = {
    make = function(row)
        return P2.PhysicsScreen_addPhysicsChild(row:make("PhysicsScreen"), row:make("ScreenShape"), 1, false)
    end,
    use = function(row, record) P2.PhysicsScreenEntity_Update(record) end,
}
recipes.PhysicsScreenEvent = { make = function() return P2.PhysicsScreenEvent() end }
recipes.CollisionScene = {
    make = function(row) return P3.CollisionScene(row:make("Vector3")) end,
    use = function(row, scene)
        P3.CollisionScene_Update(scene)
        frames()
    end,
}
recipes.PhysicsScene = {
    make = function(row) return P3.PhysicsScene(0, row:make("Vector3")) end,
    use = function(row, scene)
        P3.PhysicsScene_Update(scene)
        frames()
    end,
}
recipes.CollisionSceneEntity = {
    make = function(row) return P3.CollisionSceneEntity(row:make("SceneEntity"), 0) end,
    use = function(row, record) P3.CollisionSceneEntity_Update(record) end,
}
recipes.PhysicsSceneEntity = {
    make = function(row) return P3.PhysicsSceneEntity(row:make("SceneEntity"), 0, 1, 1, 0) end,
    use = function(row, record) P3.PhysicsSceneEntity_Update(record) end,
}
-- A vehicle belongs to the physics scene that makes it, which deletes it.
recipes.PhysicsVehicle = {
    make = function(row)
        local scene = row:make("PhysicsScene")
        return P3.PhysicsScene_addVehicleChild(scene, row:make("SceneEntity"), 1, 1)
    end,
    delete = function() end,
    use = function(row, vehicle)
        P3.PhysicsVehicle_Update(vehicle)
        frames()
    end,
}
recipes.PhysicsCharacter = {
    make = function(row) return P3.PhysicsCharacter(row:make("SceneEntity"), 1, 1, 0.5) end,
    use = function(row, record) P3.PhysicsCharacter_Update(record) end,
}

-- What a row does before the call, so that the call has something to work on: a function that
-- takes something out of its holder first has it put in, as a game does.
local putIn = {
    Entity_removeChild = F.Entity_addChild,
    EventDispatcher_removeAllHandlersForListener = function(d, h) F.EventDispatcher_addEventListener(d, h, 0) end,
    EventDispatcher_removeEventListener = function(d, h) F.EventDispatcher_addEventListener(d, h, 0) end,
    Scene_removeEntity = F.Scene_addEntity,
    Scene_removeLight = F.Scene_addLight,
    SceneManager_removeScene = F.SceneManager_addScene,
    SceneManager_unregisterRenderTexture = F.SceneManager_registerRenderTexture,
    Screen_removeChild = F.Screen_addChild,
    ScreenManager_removeScreen = F.ScreenManager_addScreen,
    TimerManager_removeTimer = F.TimerManager_addTimer,
    TweenManager_removeTween = F.TweenManager_addTween,
}
-- The physics screens' and scenes' functions on entities work on their children: every entity the
-- call is given is made one first, except by the functions that make it one themselves.
local children = {
    PhysicsScreen = { "ScreenEntity", function(s, e) P2.PhysicsScreen_addPhysicsChild(s, e, 1, false) end },
    PhysicsScene = { "SceneEntity", function(s, e) P3.PhysicsScene_addPhysicsChild(s, e, 0, 1) end },
    CollisionScene = { "SceneEntity", function(s, e) P3.CollisionScene_addCollisionChild(s, e, 0) end },
}
local function prepare(entry, kinds, holder, values, first)
    if putIn[entry.key] then
        for i, kind in ipairs(kinds) do
            if classOf(kind) then putIn[entry.key](holder, values[first + i]) end
        end
        return
    end
    local child = children[entry.className]
    if not child or entry.key:match("_add") or entry.key:match("_track") or entry.key:match("_create%u%l+Shape") then
        return
    end
    for i, kind in ipairs(kinds) do
        if classOf(kind) == child[1] and values[first + i] ~= nil then child[2](holder, values[first + i]) end
    end
end

---------------------------------------------------------------------------------------------------
-- The driver.

local byKey, byClass = {}, {}
for _, entry in ipairs(manifest) do
    byKey[entry.key] = entry
    byClass[entry.className] = byClass[entry.className] or {}
    table.insert(byClass[entry.className], entry)
end

-- The recipe for the class and the class of the objects it makes.
local function recipeOf(class)
    local recipe = recipes[class]
    if not recipe then error("no recipe for the class " .. class, 0) end
    if recipe.like then return recipeOf(recipe.like) end
    return recipe, class
end

-- The class itself and the bases whose part starts at the object's address, nearest first.
local function chain(class)
    local out = {}
    while class do
        table.insert(out, class)
        class = classTree.classes[class] and classTree.classes[class].base
    end
    return out
end

-- Deletes an object of the class (the class it was made as) as a script does: with its recipe's
-- deletion, else its class's delete_.
local function deleteAs(class, object)
    if recipes[class] and recipes[class].delete then return recipes[class].delete(object) end
    libraries[classTree.classes[class].library]["delete_" .. class](object)
end

-- Deletes an object with its class's own delete_ function, whatever its recipe says: a result row
-- asks the binding itself, also for an object of the engine's own, and so does a row whose holder
-- owns the object.
local function deleteWithBinding(class, object)
    libraries[classTree.classes[class].library]["delete_" .. class](object)
end

local Row = {}
Row.__index = Row

-- A live object for a value of the class, and the class it is made as.
local function makeObject(row, class)
    local recipe, made = recipeOf(class)
    local object = recipe.make(row)
    if object == nil then error("the recipe for " .. class .. " made nothing", 0) end
    return object, made
end

-- An object of the class the row deletes at its end.
function Row:keep(class, object)
    table.insert(self.helpers, { class = class, object = object })
    return object
end

-- A live object of the class for the row's use, deleted at the row's end.
function Row:make(class)
    local object, made = makeObject(self, class)
    return self:keep(made, object)
end

local function use(row, class, object)
    local recipe = recipeOf(class)
    if recipe.use then recipe.use(row, object) end
end

-- Calls every getter of the object's class (the class it was made as) and its bases that needs no
-- argument; none may give the deleted object. New copies they hand out are deleted.
local function callGetters(class, object, deleted)
    for _, c in ipairs(chain(class)) do
        for _, entry in ipairs(byClass[c] or {}) do
            local kinds, hasSelf = kindsOf(entry)
            local getter = entry.family == "getter" or entry.family == "member" and entry.key:match("^" .. c .. "_get")
            local required = false
            for _, kind in ipairs(kinds) do
                if kind:sub(-1) ~= "?" then required = true end
            end
            if getter and hasSelf and not required and not entry.result:match("^new scalar") then
                local value = libraries[entry.library][entry.key](object)
                local copy = entry.result:match("^new copy (%w+)")
                if copy then
                    if value ~= nil then deleteAs(copy, value) end
                elseif deleted ~= nil and value == deleted then
                    error(entry.key .. " gives the deleted object", 0)
                end
            end
        end
    end
end

-- The arguments a result row gives where the text "sweep" and the numbers of valueFor find nothing: a
-- file to open or look up, a material by its resource type (Resource::RESOURCE_MATERIAL), the pixels
-- of a picture for a new texture.
local function pixels(row) return 1, 1, F.Image_getPixels(row:make("Image")) end
local given = {
    OSBasics_open = function() return "picture.png", "rb" end,
    MaterialManager_createTextureFromFile = function() return "picture.png" end,
    MaterialManager_getTextureByResourcePath = function() return "picture.png" end,
    ResourceManager_getResource = function() return 1, "sweep" end,
    MaterialManager_createTexture = pixels,
    Renderer_createTexture = function(row)
        local width, height, data = pixels(row)
        return width, height, data, false, false
    end,
}

-- Functions that take an object of a derived class only (a plain one is refused with a Lua error),
-- given one of that class.
local argumentAs = {
    CoreInput_createEvent = "InputEvent",
}

-- The value of an argument other than the row's: a live object of its class, or a plain value.
local function valueFor(row, key, index, kind)
    local class = argumentAs[key] or classOf(kind)
    -- An argument the holder owns is deleted with the holder, not by the row.
    if class and recipes[class] and kind:match(" owned") then return makeObject(row, class) end
    if class and recipes[class] then return row:make(class) end
    local plain = kind:gsub("%?$", "")
    if plain == "number" then return 1 end
    if plain == "integer" then return 0 end
    if plain == "boolean" then return false end
    if plain == "string" then return row.text or "" end
    error(key .. ": no recipe gives argument " .. index .. " (" .. kind .. ")", 0)
end

local function callFunction(row, entry, kinds, hasSelf, holder, argument, position)
    local values, count = {}, 0
    if hasSelf then
        count = 1
        values[1] = holder
    end
    local last = #kinds
    while last > position and kinds[last]:sub(-1) == "?" do last = last - 1 end
    for i = 1, last do
        count = count + 1
        values[count] = i == position and argument or valueFor(row, entry.key, i, kinds[i])
    end
    if holder ~= nil then prepare(entry, kinds, holder, values, count - last) end
    return libraries[entry.library][entry.key](unpack(values, 1, count))
end

-- The Lua error of a function given the address of an object its owner deleted.
local kDeleted = "the object was deleted"

-- The sentence a keeper (LuaHolders.h, LuaHolders.cpp) gives for an object of a class it keeps,
-- which names the owner; an object of any other class was noted when it was handed to its owner.
local function heldSentence(what)
    return function(owner)
        return "the " .. what .. " belongs to the " .. owner .. " that holds it, which deletes it"
    end
end
local keepers = {
    Polygon = heldSentence("polygon"),
    Vertex = heldSentence("vertex"),
    VertexBuffer = heldSentence("vertex buffer"),
    ShaderBinding = heldSentence("shader binding"),
    ShaderRenderTarget = heldSentence("render target"),
    RenderTargetBinding = heldSentence("render target binding"),
    Label = heldSentence("label"),
    Sound = heldSentence("sound"),
    Mesh = function(owner)
        return "the mesh belongs to the " .. owner .. " that draws it, which deletes it; to share it, that " ..
            owner .. " gives it up first with " .. owner .. "_set_ownsMesh(false)"
    end,
    ParticleEmitter = function(owner)
        return "the particle emitter is the emitter part of the " .. owner ..
            " that holds it, which deletes it with itself; delete that " .. owner .. " instead"
    end,
}
local function handedTo(owner) return "the object belongs to the " .. owner .. " it was handed to, which deletes it" end
-- The engine's own objects: their owner is the engine's, whichever holder hands them out.
local engineKeeps = {
    CoreServices = "the services are the engine's own, which the core deletes with itself",
    Core = "the core is the engine's own, which the application made and deletes",
    CoreInput = "the input object belongs to the core, which deletes it",
    Renderer = "the renderer belongs to the core, which keeps it for the program's whole run",
    Config = "the configuration store belongs to the services, which keep it for the program's whole run",
}
for manager, what in pairs({ Material = "material", Scene = "scene", Screen = "screen", Timer = "timer",
                             Tween = "tween", Sound = "sound", Resource = "resource", Font = "font" }) do
    engineKeeps[manager .. "Manager"] = "the " .. what .. " manager belongs to the services, which delete it"
end

-- The sentence of the keeper of an object of the class (as the refusing function takes it: the
-- nearest class of its chain that has a keeper) held by owner.
local function keptSentence(class, owner)
    for _, c in ipairs(chain(class)) do
        if engineKeeps[c] then return engineKeeps[c] end
        if keepers[c] then return keepers[c](owner) end
    end
    return handedTo(owner)
end

-- Raises the row's error unless message is the refusal of the function key for an object of the
-- class that owner keeps: the Lua error of key with the keeper's sentence (after the position of the
-- Lua caller, if any). An error for any other reason, a failed argument check or a deleted object
-- among them, is no such refusal.
local function refusedAs(key, message, class, owner)
    local expected = key .. ": " .. keptSentence(class, owner)
    local text = tostring(message)
    local before = text:sub(1, #text - #expected)
    if text:sub(-#expected) ~= expected or not (before == "" or before:match("^[^\n]*:%d+: $")) then
        error("expected the refusal \"" .. expected .. "\", got: " .. text, 0)
    end
end

-- The class that takes over the owned arguments of a function (bindgen's owner class): the new object
-- of a constructor, the result of a static function, else self.
local function ownerOf(entry)
    if entry.isStatic then return entry.result:match("^object (%w+)") end
    return entry.className
end

-- An argument the holder owns must be refused by its delete_, as kept by owner (the class of its
-- owner, nil for an argument the holder does not own); one the call refused (held by an owner
-- already) is deleted as its recipe says once the holder is gone.
local function forward(row, entry, holder, holderClass, argument, madeAs, owner, refused)
    if owner then
        local ok, message = pcall(deleteWithBinding, madeAs, argument)
        if ok then error("the script deleted an argument the holder owns", 0) end
        refusedAs("delete_" .. madeAs, message, madeAs, owner)
    else
        deleteAs(madeAs, argument)
    end
    if holder ~= nil then
        use(row, holderClass, holder)
        callGetters(holderClass, holder, not owner and argument or nil)
        deleteAs(holderClass, holder)
    end
    if refused then deleteAs(madeAs, argument) end
end

local function reverse(row, entry, holder, holderClass, argument, madeAs)
    if holder == nil then error("the function made nothing to delete first", 0) end
    deleteAs(holderClass, holder)
    use(row, madeAs, argument)
    callGetters(madeAs, argument, holder)
    deleteAs(madeAs, argument)
end

-- Calls the function with the argument at position, with a new holder if it takes self; gives the
-- holder of its owned argument after the call (self, or what the function made) and its class. A
-- call refused with a Lua error gives that error, the new holder and its class.
local function handTo(row, entry, kinds, hasSelf, argument, position)
    local holder, holderClass
    if hasSelf then holder, holderClass = makeObject(row, entry.className) end
    local ok, result = pcall(callFunction, row, entry, kinds, hasSelf, holder, argument, position)
    if not ok then return holder, holderClass, result end
    if entry.family == "constructor" then
        holder, holderClass = result, entry.className
    elseif not hasSelf then
        holder, holderClass = result, classTree.results[entry.key] and classTree.results[entry.key][1]
    end
    if holder == nil then error("the function made nothing to own the argument", 0) end
    return holder, holderClass
end

-- An owned argument handed to a second holder (second) or to its holder again: the call must be
-- refused with the sentence of the keeper, naming the owner that keeps the argument, or every holder
-- is used and deleted cleanly. The first handover of an argument held already is a second one.
local function handOnAgain(row, entry, kinds, hasSelf, argument, madeAs, position, second)
    local holder, holderClass, failed = handTo(row, entry, kinds, hasSelf, argument, position)
    local heldBy = recipeOf(madeAs).heldBy
    if failed and not heldBy then error(failed, 0) end
    local class = classOf(kinds[position])
    if failed then refusedAs(entry.key, failed, class, heldBy) end
    -- Its first owner keeps it: the one it came held by, else the first holder.
    local owner = failed and heldBy or ownerOf(entry)
    local holders = { holder }
    if second then
        local other, _, refused = handTo(row, entry, kinds, hasSelf, argument, position)
        if refused then refusedAs(entry.key, refused, class, owner) end
        if other ~= nil then table.insert(holders, 1, other) end
    else
        local ok, message = pcall(callFunction, row, entry, kinds, hasSelf, holder, argument, position)
        if not ok then refusedAs(entry.key, message, class, owner) end
    end
    for _, h in ipairs(holders) do
        use(row, holderClass, h)
        callGetters(holderClass, h, nil)
    end
    for _, h in ipairs(holders) do deleteAs(holderClass, h) end
    if heldBy then deleteAs(madeAs, argument) end
end

-- Holders of result rows that a game has from elsewhere than its class's recipe, because what the
-- recipe makes gives no result: a binding of the fixed shader names no texture, a GLSL one does.
local resultHolders = {
    ShaderBinding_getTexture = materialFileBinding,
}

-- Makes the function's holder, filled as a game fills it, and calls the function: the holder, its
-- class and the result, which may not be nil or the holder itself.
local function resultOf(row, entry, kinds, hasSelf)
    local holder, holderClass
    if hasSelf and resultHolders[entry.key] then
        holder, holderClass = resultHolders[entry.key](row), entry.className
    elseif hasSelf then
        holder, holderClass = makeObject(row, entry.className)
        local recipe = recipeOf(entry.className)
        if recipe.fill then recipe.fill(row, holder) end
    end
    local result
    if given[entry.key] and hasSelf then
        result = libraries[entry.library][entry.key](holder, given[entry.key](row))
    elseif given[entry.key] then
        result = libraries[entry.library][entry.key](given[entry.key](row))
    else
        result = callFunction(row, entry, kinds, hasSelf, holder, nil, 0)
    end
    if result == nil then error(entry.key .. " gives nil: its holder needs what a game puts in it", 0) end
    if result == holder then error(entry.key .. " gives its holder back: there is nothing apart from it", 0) end
    return holder, holderClass, result
end

-- Takes the object out of the row's own objects: something else deletes it now.
local function release(row, object)
    for i = #row.helpers, 1, -1 do
        if row.helpers[i].object == object then table.remove(row.helpers, i) end
    end
end

-- Deletes a result of the class with its class's delete_: gives true when that took it. A result
-- its holder owns must be refused; a refused one, of a polymorphic class, must also be refused by the
-- delete_ of each base its address serves. Each refusal has the sentence of the result's keeper,
-- naming owner (the class of the result's holder) or the engine that keeps it.
local function deleteResultAs(class, result, owned, owner)
    local ok, message = pcall(deleteWithBinding, class, result)
    if ok and owned then error("the script deleted a result its holder owns", 0) end
    if ok then return true end
    refusedAs("delete_" .. class, message, class, owner)
    if not classTree.classes[class].polymorphic then return false end
    local bases = chain(class)
    for i = 2, #bases do
        local info = classTree.classes[bases[i]]
        local delete = info and info.library and libraries[info.library]["delete_" .. bases[i]]
        if delete then
            local taken, refusal = pcall(delete, result)
            if taken then
                error("delete_" .. bases[i] .. " deleted a result that delete_" .. class .. " refuses", 0)
            end
            refusedAs("delete_" .. bases[i], refusal, class, owner)
        end
    end
    return false
end

-- The function's result deleted first (deleteResultAs); then its holder and the function's arguments
-- are used, the holder's getters called (none may give the deleted result) and the holder deleted;
-- or, for a holder deleted with the result, refused as deleted.
local function deleteResult(row, entry, kinds, hasSelf)
    local holder, holderClass, result = resultOf(row, entry, kinds, hasSelf)
    -- A result that is one of the arguments is the row's to delete as the result, and only then.
    release(row, result)
    local deleted =
        deleteResultAs(classTree.results[entry.key][1], result, entry.result:match(" %(owned%)"), entry.className)
    if holder ~= nil then
        local used, why = pcall(function()
            use(row, holderClass, holder)
            callGetters(holderClass, holder, deleted and result or nil)
        end)
        if used then
            deleteAs(holderClass, holder)
        else
            -- A holder its owner deletes with the result (a screen's record goes with its entity):
            -- its functions must refuse its address from then on, its delete_ among them.
            if not tostring(why):find(kDeleted, 1, true) then error(why, 0) end
            local gone, refusal = pcall(deleteAs, holderClass, holder)
            if gone or not tostring(refusal):find(kDeleted, 1, true) then
                error("the holder went with its result, but its delete_ took it: " .. tostring(refusal), 0)
            end
        end
    end
    for _, helper in ipairs(row.helpers) do use(row, helper.class, helper.object) end
end

-- The function's result handed to taker, at position among its arguments: with a new owner, or back
-- to its own holder. The handover must be refused by taker with the sentence of the result's keeper,
-- naming the class of its holder, or the holder is deleted and the owner used and deleted cleanly.
local function handResultOn(row, entry, kinds, hasSelf, taker, position, back)
    local holder, holderClass, result = resultOf(row, entry, kinds, hasSelf)
    local takerKinds, takerHasSelf = kindsOf(taker)
    local owner, ownerClass, refused
    if back then
        local ok, message = pcall(callFunction, row, taker, takerKinds, true, holder, result, position)
        if not ok then refused = message end
    else
        owner, ownerClass, refused = handTo(row, taker, takerKinds, takerHasSelf, result, position)
    end
    if refused then
        refusedAs(taker.key, refused, classOf(takerKinds[position]), entry.className)
    else
        release(row, result)
    end
    if holder ~= nil then
        if back then
            use(row, holderClass, holder)
            callGetters(holderClass, holder, nil)
        end
        deleteAs(holderClass, holder)
    end
    if owner ~= nil then
        use(row, ownerClass, owner)
        callGetters(ownerClass, owner, nil)
        deleteAs(ownerClass, owner)
    end
end

-- The member entry whose object a take-back setter takes back, and the class of that object.
local function takenBackBy(entry)
    local giver = byKey[entry.className .. "_" .. entry.result:match("%(takes back (%w+)%)")]
    return giver, classOf(giver.result)
end

-- The take-back setter of the class, or of a base its address serves, for objects of the class taken.
local function takeBackSetterOf(class, taken)
    for _, c in ipairs(chain(class)) do
        for _, entry in ipairs(byClass[c] or {}) do
            if entry.family == "setter" and entry.result:match("%(takes back %w+%)") and
                select(2, takenBackBy(entry)) == taken then
                return entry
            end
        end
    end
end

-- A take-back row (see the opening comment): taker takes the object over at position among its
-- arguments. An object drawn by two holders is deleted by its owner, which goes last.
local function takeBack(row, entry, kind, taker, position)
    local giver, class = takenBackBy(entry)
    local set = libraries[entry.library][entry.key]
    local holder, holderClass = makeObject(row, entry.className)
    set(holder, false)
    local object = libraries[giver.library][giver.key](holder)
    if object == nil then error(giver.key .. " gives nil: its holder has nothing to take back", 0) end
    -- Hands the object to taker, which must refuse it as the holder's.
    local function refusedToTaker()
        local takerKinds, takerHasSelf = kindsOf(taker)
        local other, otherClass, refused = handTo(row, taker, takerKinds, takerHasSelf, object, position)
        if not refused then error(taker.key .. " took over an object its holder took back", 0) end
        refusedAs(taker.key, refused, classOf(takerKinds[position]), entry.className)
        if other ~= nil then deleteAs(otherClass, other) end
    end
    if kind == "taken back from" then
        local takerKinds, takerHasSelf = kindsOf(taker)
        local owner, ownerClass, failed = handTo(row, taker, takerKinds, takerHasSelf, object, position)
        if failed then error(failed, 0) end
        local ok, message = pcall(set, holder, true)
        if ok then error(entry.key .. " took back an object another owner owns", 0) end
        refusedAs(entry.key, message, class, ownerOf(taker))
        local giveUp = takeBackSetterOf(ownerClass, class)
        if not giveUp then
            use(row, holderClass, holder)
            deleteAs(holderClass, holder)
            holder = nil
        else
            libraries[giveUp.library][giveUp.key](owner, false)
            set(holder, true)
            refusedToTaker()
        end
        use(row, ownerClass, owner)
        callGetters(ownerClass, owner, nil)
        deleteAs(ownerClass, owner)
    else
        set(holder, true)
        if kind == "taken back" then
            local ok, message = pcall(deleteWithBinding, class, object)
            if ok then error("the script deleted an object its holder took back", 0) end
            refusedAs("delete_" .. class, message, class, entry.className)
        else
            refusedToTaker()
        end
    end
    if holder ~= nil then
        use(row, holderClass, holder)
        callGetters(holderClass, holder, nil)
        deleteAs(holderClass, holder)
    end
end

local function run(key, position, kind, taker)
    local entry = byKey[key]
    local kinds, hasSelf = kindsOf(entry)
    local row = setmetatable({ helpers = {} }, Row)

    if kind == "result" then
        row.text = "sweep"
        deleteResult(row, entry, kinds, hasSelf)
    elseif kind:match("^taken back") then
        takeBack(row, entry, kind, byKey[taker], position)
    elseif kind == "handed on" or kind == "handed back" then
        row.text = "sweep"
        handResultOn(row, entry, kinds, hasSelf, byKey[taker], position, kind == "handed back")
    else
        local argumentClass = argumentAs[key] or classOf(kinds[position])
        local argument, madeAs = makeObject(row, argumentClass)
        local owned = kinds[position]:match(" owned") ~= nil
        if kind == "second owner" or kind == "same owner twice" then
            handOnAgain(row, entry, kinds, hasSelf, argument, madeAs, position, kind == "second owner")
        else
            -- Each object with the class it was made as.
            local holder, holderClass
            if hasSelf then holder, holderClass = makeObject(row, entry.className) end
            local called, result = pcall(callFunction, row, entry, kinds, hasSelf, holder, argument, position)
            -- An argument held by an owner already may be refused by a function that takes it over,
            -- with the sentence of its keeper naming that owner, which keeps it.
            local refused = not called
            local heldBy = recipeOf(madeAs).heldBy
            if refused and not (owned and heldBy) then error(result, 0) end
            if refused then
                refusedAs(key, result, argumentClass, heldBy)
                result = nil
            end
            if entry.family == "constructor" then
                holder, holderClass = result, entry.className
            elseif entry.isStatic and result ~= nil and result ~= argument and classTree.results[key] then
                holder, holderClass = result, classTree.results[key][1]
            end
            if kind == "forward" then
                forward(row, entry, holder, holderClass, argument, madeAs,
                    owned and (refused and heldBy or ownerOf(entry)) or nil, refused)
            else
                reverse(row, entry, holder, holderClass, argument, madeAs)
            end
        end
    end
    frames()
    for i = #row.helpers, 1, -1 do
        deleteAs(row.helpers[i].class, row.helpers[i].object)
    end
end

return run
